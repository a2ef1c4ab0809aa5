#!/usr/bin/env bash
# The main job: builds the plug-in, the test host and the factory sample library, writes the
# demo program that plays the library's sets, then renders a short phrase through Orvan.so as
# a host would, writing out/phrase.wav and printing the realtime factor.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
bash tools/ci/deps.sh
bash tools/ci/build.sh build -DORVAN_TESTS=OFF -DORVAN_BENCHMARKS=OFF
mkdir -p out

# The plug-in finds its content folder through its settings. A scratch config folder under
# out/ holds them for this render, so the user's own settings are neither read nor changed.
config=$root/out/config
mkdir -p "$config/user/Vemo/Orvan" "$config/machine"
content=$root/build/factory-content/
printf 'ContentPath=%s\n' "${content//\\/\\\\}" >"$config/user/Vemo/Orvan/settings.ini"

build/tools/presetgen/orvan-presetgen out/demo.fxp
XDG_CONFIG_HOME=$config/user XDG_CONFIG_DIRS=$config/machine \
  build/tools/testhost/orvan-host render build/Orvan.so --fxp out/demo.fxp \
  --midi tools/testhost/phrases/demo.txt --tempo 110 --rate 44100 --block 512 --seconds 10 \
  --out out/phrase.wav
