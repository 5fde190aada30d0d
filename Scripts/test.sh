#!/usr/bin/env bash
# Builds everything and runs every test.
# Usage: Scripts/test.sh [build-dir [cmake options...]]   (default build-dir: build/release)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build/release}"
[ $# -gt 0 ] && shift

"$root/Scripts/build.sh" "$build_dir" "$@"
ctest --test-dir "$build_dir" --output-on-failure --timeout 300 -j "$(nproc)"
