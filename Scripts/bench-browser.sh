#!/usr/bin/env bash
# Measures the plugin browser with a generated project of many plugins
# (default 10 000): the first view and searches, in headless Chromium.
# Usage: Scripts/bench-browser.sh [plugin-count]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build/release"

"$root/Scripts/build.sh" "$build_dir"
"$root/Scripts/ensure-deps.sh" chromium
cd "$root/Programs/PluginBrowser/Tests/Page"
[ -d node_modules/playwright-core ] || PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
KX_BUILD_DIR="$build_dir" node bench-browser.mjs "${1:-10000}"
