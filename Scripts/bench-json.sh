#!/usr/bin/env bash
# Builds the JSON benchmark (Release, in build/bench) and runs it: our reader
# and pretty writer against RapidJSON on generated descriptor texts, then a
# summary with both throughputs, their ratios and the allocations per document.
# Usage: Scripts/bench-json.sh [benchmark options...]
#   (default options: --benchmark_repetitions=5 --benchmark_min_time=0.3)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build/bench"

"$root/Scripts/ensure-deps.sh" rapidjson-dev
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" --target JsonBenchmark -- -j8

if [ $# -eq 0 ]; then
  set -- --benchmark_repetitions=5 --benchmark_min_time=0.3
fi
"$build_dir/Binaries/JsonBenchmark" "$@"
