#!/usr/bin/env bash
# A short run of both benchmarks, for continuous integration: they must build,
# run and agree with their peers on every result (the JSON benchmark checks
# that both readers read every document alike; the start-up benchmark checks
# the found set with --check). The timings are not looked at.
# Usage: Scripts/bench-smoke.sh [build-dir]   (default: build/release, already built)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build/release}"

"$root/Scripts/ensure-deps.sh" rapidjson-dev libbenchmark-dev
# The libraries are built already; only the two programs are added.
cmake -S "$root" -B "$build_dir" -DKX_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" --target JsonBenchmark StartupBenchmark

tree_dir="$(mktemp -d)"
trap 'rm -rf "$tree_dir"' EXIT
"$build_dir/Binaries/JsonBenchmark" --benchmark_min_time=0.01
"$build_dir/Binaries/StartupBenchmark" run --n 200,1000 --threads 1,all --reps 1 --check --dir "$tree_dir" >"$tree_dir/table.txt" 2>"$tree_dir/log.txt" \
  || { cat "$tree_dir/log.txt" "$tree_dir/table.txt"; exit 1; }
cat "$tree_dir/table.txt"
(cd "$tree_dir/n1000" && find Engine/Plugins Game/Plugins -name '*.kplugin' | sort) >"$tree_dir/expected.txt"
"$build_dir/Binaries/StartupBenchmark" discover --threads 1,2 --reps 1 --n 1000 --expected "$tree_dir/expected.txt" \
  --base "$tree_dir/n1000" "$tree_dir/n1000/Engine/Plugins" "$tree_dir/n1000/Game/Plugins" --unknown-option >/dev/null
