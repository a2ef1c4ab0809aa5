#!/usr/bin/env bash
# The main job: builds the plug-in and the test host, then renders a short phrase
# through Orvan.so as a host would, writing out/phrase.wav and printing the realtime factor.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
bash tools/ci/deps.sh
bash tools/ci/build.sh build -DORVAN_TESTS=OFF -DORVAN_BENCHMARKS=OFF
mkdir -p out
build/tools/testhost/orvan-host render build/Orvan.so \
  --midi tools/testhost/phrases/demo.txt --tempo 110 --rate 44100 --block 512 --seconds 10 \
  --out out/phrase.wav
