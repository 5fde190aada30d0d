#!/usr/bin/env bash
# Builds the JSON fuzzer with clang (address and undefined-behaviour checks) in
# build/fuzz and runs it for a bounded time, seeded with the JSON test suite.
#
#   Scripts/fuzz-json.sh [SECONDS]     (default 60)
#
# Exits non-zero when the fuzzer finds a crash, a failed round trip or a slow
# input; the input that did it is left in build/fuzz/JsonFuzzerArtifacts.
set -euo pipefail

Seconds="${1:-60}"
Root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
Build="$Root/build/fuzz"
Seeds="$Root/Runtime/Json/Tests/Corpus/jsontestsuite"
WorkCorpus="$Build/JsonFuzzerCorpus"
Artifacts="$Build/JsonFuzzerArtifacts"

CC=clang CXX=clang++ cmake -S "$Root" -B "$Build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKX_BUILD_FUZZERS=ON -DKX_BUILD_TESTS=OFF -DKX_SANITIZE=address,undefined >/dev/null
ninja -C "$Build" -j8 JsonFuzzer

mkdir -p "$WorkCorpus" "$Artifacts"
# New inputs go to the first folder; the seeds are only read.
"$Build/Binaries/JsonFuzzer" \
  -max_total_time="$Seconds" \
  -max_len=65536 \
  -timeout=10 \
  -rss_limit_mb=4096 \
  -print_final_stats=1 \
  -artifact_prefix="$Artifacts/" \
  "$WorkCorpus" "$Seeds"
