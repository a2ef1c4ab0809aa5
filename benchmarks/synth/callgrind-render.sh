#!/usr/bin/env bash
# Instructions per second of audio of the test host's render of the built-in sound (32 held
# keys, with its room), under callgrind and a counting clock, so the figure repeats exactly.
#
#   benchmarks/synth/callgrind-render.sh BUILD_DIR OUT_DIR
#
# Renders 1 s and 3 s; the difference, halved, is the steady cost per second of audio.
# OUT_DIR keeps both callgrind files for callgrind_annotate. With CALLGRIND_INSTR=1 they hold
# per-instruction counts for callgrind-lines.py.
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
cc -O2 -shared -fPIC -o "$out/fakeclock.so" "$root/tools/ci/fakeclock.c"
config=$out/config
mkdir -p "$config/user/Vemo/Orvan" "$config/machine"
printf 'ContentPath=%s\n' "$build/factory-content/" >"$config/user/Vemo/Orvan/settings.ini"
export XDG_CONFIG_HOME=$config/user XDG_CONFIG_DIRS=$config/machine
notes=()
for k in $(seq 0 31); do notes+=(--note "$(((36 + 37 * k) % 128)):100"); done
declare -A total
for s in 1 3; do
    LD_PRELOAD=$out/fakeclock.so valgrind --tool=callgrind ${CALLGRIND_INSTR:+--dump-instr=yes} --callgrind-out-file="$out/render-$s.out" \
        "$build/tools/testhost/orvan-host" render "$build/Orvan.so" "${notes[@]}" --seconds "$s" \
        --out "$out/render-$s.wav" >"$out/render-$s.log" 2>&1
    total[$s]=$(grep -o 'Collected : [0-9]*' "$out/render-$s.log" | grep -o '[0-9]*$')
done
per=$(((total[3] - total[1]) / 2))
echo "instructions per second of audio: $per ($((per / (32 * 44100))) per voice-sample)"
