#!/usr/bin/env bash
# Renders and chunks that a change meant to keep behaviour must leave byte-identical.
#
#   tools/ci/pin-output.sh BUILD_DIR OUT_DIR            write them and OUT_DIR/SHA256SUMS
#   tools/ci/pin-output.sh BUILD_DIR OUT_DIR BASE_DIR   also compare with BASE_DIR's sums
#
# Through the test host and the built Orvan.so: the built-in preset's preset and bank
# chunks after a note, its renders of 32 and of 2 held keys, the demo program's render and chunks,
# one render per factory sample set, a waveform slot in unison with distortion, and the room's
# own renders.
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
base=${3:-}
root=$(cd "$(dirname "$0")/../.." && pwd)
host=$build/tools/testhost/orvan-host
presetgen=$build/tools/presetgen/orvan-presetgen

# A scratch settings file points the plug-in at the build's factory library.
config=$out/config
mkdir -p "$config/user/Vemo/Orvan" "$config/machine"
printf 'ContentPath=%s\n' "$build/factory-content/" >"$config/user/Vemo/Orvan/settings.ini"
export XDG_CONFIG_HOME=$config/user XDG_CONFIG_DIRS=$config/machine

render() { # NAME [render options]
    local name=$1
    shift
    "$host" render "$build/Orvan.so" --rate 44100 --block 512 --float --out "$out/$name.wav" \
        --save-chunks "$out/$name" "$@" >"$out/$name.log"
}

# The built-in sound draws from the shared generator, seeded from the clock: its chunks pin as
# they are, its renders under a clock that counts calls (tools/ci/fakeclock.c).
render builtin --note C4:100:1 --seconds 2
rm "$out/builtin.wav"
cc -O2 -shared -fPIC -o "$out/fakeclock.so" "$root/tools/ci/fakeclock.c"
held=()
for k in 36 40 43 47 48 52 55 59 60 64 67 71 72 76 79 83 84 88 91 95 30 33 45 57 62 69 74 81 86 93 38 50; do
    held+=(--note "$k:$((60 + k % 60)):$(((k % 3) + 1))")
done
for block in 33 512 4096; do
    LD_PRELOAD=$out/fakeclock.so "$host" render "$build/Orvan.so" --rate 44100 --block "$block" --float \
        --out "$out/builtin32-block$block.wav" "${held[@]}" --seconds 5 >"$out/builtin32-block$block.log"
    LD_PRELOAD=$out/fakeclock.so "$host" render "$build/Orvan.so" --rate 48000 --block "$block" --float \
        --out "$out/builtin2-48k-block$block.wav" --note C4:100:1 --note E4:90:2 --seconds 3 \
        >"$out/builtin2-48k-block$block.log"
done
"$presetgen" "$out/demo.fxp" >/dev/null
render demo --fxp "$out/demo.fxp" --midi "$root/tools/testhost/phrases/demo.txt" --tempo 110 --seconds 10
# Short and long host blocks: voices batched four at a time, and voices one at a time.
for block in 33 4096; do
    render "demo-block$block" --fxp "$out/demo.fxp" --midi "$root/tools/testhost/phrases/demo.txt" --tempo 110 \
        --seconds 10 --block "$block"
done
for set in "$build"/factory-content/Samples/ROM/*.ors; do
    name=$(basename "$set" .ors)
    "$presetgen" "$out/set-$name.fxp" --slot "0=ROM/$name" --slot 1= --slot 2= --slot 3= >/dev/null
    render "set-$name" --fxp "$out/set-$name.fxp" --note C3:100:1 --note G4:80:1.5 --seconds 3
done
# A waveform slot with five unison copies spread in pitch and pan, and its distortion, under
# the counting clock (random start phases): six held keys, voices side by side and alone.
"$presetgen" "$out/va-unison.fxp" --slot 0=OSC/BASIC_SAW --slot 1= --slot 2= --slot 3= --osc 0:41=3 --osc 0:42=3 \
    --osc 0:43=40 --osc 0:44=60 --osc 0:60=50 >/dev/null
for block in 33 512; do
    LD_PRELOAD=$out/fakeclock.so "$host" render "$build/Orvan.so" --rate 44100 --block "$block" --float \
        --fxp "$out/va-unison.fxp" --out "$out/va-unison-block$block.wav" --note C3:100:1 --note E3:90:1.5 \
        --note G3:80:2 --note C4:70:1 --note E4:60:2.5 --note A4:110:1 --seconds 4 >"$out/va-unison-block$block.log"
done

# The room alone, through the reverb module: every room type, both qualities, host rates 44.1,
# 48 and 96 kHz (the plug-in's renders reach only its default quality and the preset's room).
rooms=$build/benchmarks/reverb/render/orvan-reverb-render
if [ -x "$rooms" ]; then
    "$rooms" "$out"
else
    echo "no $rooms (configure with -DORVAN_BENCHMARKS=ON): the room's own renders are not pinned" >&2
fi

# A chunk's bytes 16-271 are fresh random bytes on every save: they are zeroed before hashing.
for chunk in "$out"/*.preset "$out"/*.bank; do
    { head -c 16 "$chunk"; head -c 256 /dev/zero; tail -c +273 "$chunk"; } >"$chunk.pinned"
done
(cd "$out" && sha256sum ./*.wav ./*.pinned ./*.fxp | sort -k2 >SHA256SUMS)
echo "pinned $(wc -l <"$out/SHA256SUMS") files in $out"
if [ -n "$base" ]; then
    if diff "$base/SHA256SUMS" "$out/SHA256SUMS"; then
        echo "identical to $base"
    else
        echo "differs from $base" >&2
        exit 1
    fi
fi
