#!/usr/bin/env bash
# Runs the plugin browser's page tests in Debian's Chromium, headless, against
# an already built build folder; the main view's screenshot is kept in
# <build-dir>/Testing/Artifacts/plugin-browser-main.png.
# Usage: Scripts/test-browser-page.sh [build-dir]   (default: build/release)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$(cd "${1:-$root/build/release}" && pwd)"

"$root/Scripts/ensure-deps.sh" chromium
if ! command -v npm >/dev/null 2>&1; then
	"$root/Scripts/ensure-deps.sh" nodejs npm
fi

cd "$root/Programs/PluginBrowser/Tests/Page"
# The lock file fixes playwright-core; it drives the system's Chromium and downloads no browser.
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
KX_BUILD_DIR="$build_dir" node --test --test-reporter=spec browser.test.mjs browser-safety.test.mjs
