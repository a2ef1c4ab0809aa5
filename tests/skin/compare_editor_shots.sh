#!/bin/sh
# Redraws the editor's two layouts headless and compares them pixel for pixel with the kept
# pictures (decoded by netpbm's pngtopam, so only the pixels count, not the PNG encoding).
# usage: compare_editor_shots.sh ORVAN_EDITORSHOT GOLDEN_DIR
# After a deliberate change of the look: cmake --build build --target editor-goldens
set -u
shot=$1 golden=$2
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
"$shot" "$scratch/editor-main.png" "$scratch/editor-backside.png" || exit 1
status=0
for name in editor-main editor-backside; do
    pngtopam -alphapam "$golden/$name.png" >"$scratch/$name.golden.pam" || exit 1
    pngtopam -alphapam "$scratch/$name.png" >"$scratch/$name.drawn.pam" || exit 1
    if ! cmp -s "$scratch/$name.golden.pam" "$scratch/$name.drawn.pam"; then
        differing=$(cmp -l "$scratch/$name.golden.pam" "$scratch/$name.drawn.pam" 2>&1 | wc -l)
        echo "$name differs from $golden/$name.png ($differing bytes of the decoded picture)"
        status=1
    fi
done
[ $status -eq 0 ] && echo "both layouts match their golden pictures"
exit $status
