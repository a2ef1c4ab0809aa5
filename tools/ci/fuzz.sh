#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS (default 30),
# starting from its kept corpus; any crash, or an input that runs for over 25 s, fails the run
# and leaves its input in build-fuzz/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
seconds=${FUZZ_SECONDS:-30}
CC=clang CXX=clang++ bash tools/ci/build.sh build-fuzz -DORVAN_FUZZ=ON -DORVAN_TESTS=OFF -DORVAN_BENCHMARKS=OFF
shopt -s nullglob
targets=(build-fuzz/fuzz/*/fuzz_*)
pids=()
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus=fuzz/$(basename "$(dirname "$t")")/corpus
  work=build-fuzz/corpus-$name
  mkdir -p "$work"
  ( "$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -artifact_prefix="build-fuzz/$name-" \
        "$work" $( [ -d "$corpus" ] && echo "$corpus" ) >"build-fuzz/$name.log" 2>&1 \
      && echo "fuzz $name: ok" || { echo "fuzz $name: FAILED"; tail -40 "build-fuzz/$name.log"; exit 1; } ) &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
echo "fuzz targets run: ${#targets[@]}"
exit $status
