#!/usr/bin/env bash
# Builds the start-up benchmark (Release, in build/bench) and runs it: the
# plugin manager's discovery, enabling and mounting of generated trees of
# plugins, phase by phase, on one thread and on all threads, beside a plain
# readdir walk + read + RapidJSON parse of the same trees; the table gives the
# ratios and the peak memory of each run.
# Usage: Scripts/bench-startup.sh [benchmark options...]
#   (default options: --n 1000,10000,50000 --threads 1,all --reps 3 --check)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KX_BENCH_BUILD_DIR:-$root/build/bench}"

"$root/Scripts/ensure-deps.sh" rapidjson-dev
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" --target StartupBenchmark

if [ $# -eq 0 ]; then
  set -- --n 1000,10000,50000 --threads 1,all --reps 3 --check
fi
"$build_dir/Binaries/StartupBenchmark" "$@"
