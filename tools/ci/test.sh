#!/usr/bin/env bash
# Builds everything and runs every test: the plain build, then AddressSanitizer with
# UndefinedBehaviorSanitizer, ThreadSanitizer for the tests labelled "tsan", and each
# fuzz target for a bounded time.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
bash tools/ci/deps.sh
jobs=$(nproc)
# A full disk shows up as odd failures late in the run: say how much room there was.
trap 'echo "test.sh: a step failed; free space:"; df -h . "${TMPDIR:-/tmp}"' ERR

bash tools/ci/build.sh build -DORVAN_TESTS=ON -DORVAN_BENCHMARKS=ON
(cd build && ctest -j "$jobs" --output-on-failure --timeout 600)

bash tools/ci/build.sh build-asan -DORVAN_SANITIZE=address,undefined -DORVAN_TESTS=ON -DORVAN_BENCHMARKS=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest -j "$jobs" --output-on-failure --timeout 900 -LE noasan)

bash tools/ci/build.sh build-tsan -DORVAN_SANITIZE=thread -DORVAN_TESTS=ON -DORVAN_BENCHMARKS=OFF
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest -j "$jobs" --output-on-failure --timeout 900 -L tsan)

bash tools/ci/fuzz.sh
