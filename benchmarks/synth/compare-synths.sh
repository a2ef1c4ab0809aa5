#!/usr/bin/env bash
# The test host's bench of Orvan.so next to Debian's own VST synthesizers, in one run: each
# plug-in as it loads (Orvan: its built-in sound, with its room), KEYS distinct keys held,
# 512-frame blocks at 44.1 kHz. A plug-in that is not installed is skipped with a note.
#
#   benchmarks/synth/compare-synths.sh BUILD_DIR [SECONDS] [KEYS] [OTHER_ORVAN.so ...]
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-10}
keys=${3:-32}
shift $(($# < 3 ? $# : 3))
host=$build/tools/testhost/orvan-host

# A scratch settings file: the user's own settings are neither read nor changed.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
mkdir -p "$config/user/Vemo/Orvan" "$config/machine"
printf 'ContentPath=%s\n' "$build/factory-content/" >"$config/user/Vemo/Orvan/settings.ini"
export XDG_CONFIG_HOME=$config/user XDG_CONFIG_DIRS=$config/machine XDG_DATA_HOME=$config/data

for plugin in "$build/Orvan.so" "$@" /usr/lib/vst/amsynth_vst.so /usr/lib/vst/ZynAddSubFX.so; do
    echo "== $plugin"
    if [ ! -f "$plugin" ]; then
        echo "(not installed, skipped)"
        continue
    fi
    "$host" bench "$plugin" --blocks 512 --seconds "$seconds" --keys "$keys" || echo "(exit $?: a load error, or the host saw the plug-in break a rule, as listed above)"
done
