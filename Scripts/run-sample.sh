#!/usr/bin/env bash
# Builds the host and starts it on the bundled sample project.
# Usage: Scripts/run-sample.sh [host options...]
# A -project= option of its own replaces the sample project.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build/release"

"$root/Scripts/build.sh" "$build_dir"
project=(-project="$build_dir/Samples/SampleGame/SampleGame.kproject")
for argument in "$@"; do
  case "${argument,,}" in
    -project=*|/project=*) project=() ;;
  esac
done
exec "$build_dir/Binaries/GorvathServer" "${project[@]}" "$@"
