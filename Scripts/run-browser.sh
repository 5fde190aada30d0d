#!/usr/bin/env bash
# Builds, then starts the plugin browser on the sample project and prints the
# page's address (open it in a web browser; Ctrl-C stops it). Switches write
# the staged copy under build/release/, which the next build stages anew.
# Usage: Scripts/run-browser.sh [-port=N] [extra options...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build/release"

"$root/Scripts/build.sh" "$build_dir"
exec "$build_dir/Binaries/PluginBrowser" -project="$build_dir/Samples/SampleGame/SampleGame.kproject" "$@"
