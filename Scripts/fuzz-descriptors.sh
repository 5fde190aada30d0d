#!/usr/bin/env bash
# Builds the descriptor fuzzers with clang (address and undefined-behaviour
# checks) in build/fuzz and runs each for a bounded time, two at a time,
# seeded with the sample's descriptors and the fuzz fixtures.
#
#   Scripts/fuzz-descriptors.sh [SECONDS-PER-FUZZER]     (default 30)
#
# Exits non-zero when a fuzzer finds a crash, a failed check or a slow input;
# the input that did it is left in build/fuzz/<Fuzzer>Artifacts. The last
# line per fuzzer gives the number of inputs it ran.
set -euo pipefail

Seconds="${1:-30}"
Root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
Build="$Root/build/fuzz"
Fuzzers=(PluginDescriptorFuzzer ProjectDescriptorFuzzer PluginManifestFuzzer DescriptorUpdateFuzzer DescriptorReadPathsFuzzer)

CC=clang CXX=clang++ cmake -S "$Root" -B "$Build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKX_BUILD_FUZZERS=ON -DKX_BUILD_TESTS=OFF -DKX_SANITIZE=address,undefined >/dev/null
ninja -C "$Build" -j"$(nproc)" "${Fuzzers[@]}"

# Every seed goes to every fuzzer: a manifest is also a plugin reader's input.
Seeds="$Build/DescriptorSeeds"
rm -rf "$Seeds"
mkdir -p "$Seeds"
cp "$Root"/Runtime/Projects/Fuzz/Seeds/* "$Seeds/"
find "$Root/Samples" -type f \( -name '*.kplugin' -o -name '*.kproject' -o -name '*.kpluginmanifest' \) \
  -exec sh -c 'cp "$1" "$2/sample-$(basename "$1")"' _ {} "$Seeds" \;

RunFuzzer() {
  local Fuzzer="$1"
  local WorkCorpus="$Build/${Fuzzer}Corpus"
  local Artifacts="$Build/${Fuzzer}Artifacts"
  mkdir -p "$WorkCorpus" "$Artifacts"
  # New inputs go to the first folder; the seeds are only read.
  "$Build/Binaries/$Fuzzer" \
    -max_total_time="$Seconds" \
    -max_len=65536 \
    -timeout=10 \
    -rss_limit_mb=2048 \
    -print_final_stats=1 \
    -artifact_prefix="$Artifacts/" \
    "$WorkCorpus" "$Seeds" >"$Build/$Fuzzer.log" 2>&1
}

# Two at a time: CI has two cores, and each fuzzer uses one.
Failed=0
for ((Index = 0; Index < ${#Fuzzers[@]}; Index += 2)); do
  Pids=()
  for Fuzzer in "${Fuzzers[@]:$Index:2}"; do
    RunFuzzer "$Fuzzer" &
    Pids+=($!)
  done
  for Offset in "${!Pids[@]}"; do
    Fuzzer="${Fuzzers[$((Index + Offset))]}"
    if ! wait "${Pids[$Offset]}"; then
      echo "== $Fuzzer failed:"
      tail -n 60 "$Build/$Fuzzer.log"
      Failed=1
    fi
  done
done

for Fuzzer in "${Fuzzers[@]}"; do
  Runs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$Build/$Fuzzer.log" | tail -n 1 | grep -o '[0-9]*$' || true)"
  echo "$Fuzzer: ${Runs:-?} inputs in ${Seconds} s"
done
exit "$Failed"
