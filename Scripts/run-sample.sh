#!/usr/bin/env bash
# Builds the host and starts it on the bundled sample project.
# Usage: Scripts/run-sample.sh [extra host options...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build/release"

"$root/Scripts/build.sh" "$build_dir"
exec "$build_dir/Binaries/GorvathServer" -project="$build_dir/Samples/SampleGame/SampleGame.kproject" "$@"
