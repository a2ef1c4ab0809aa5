#!/usr/bin/env bash
# Makes the PNG variants that the bitmap tests decode, with netpbm from a small pattern
# whose pixels the tests know (tests/gui/PngFixtures.h). Run it again only when the
# pattern changes: make_png_fixtures.sh [OUT_DIR]
set -euo pipefail
out=${1:-$(cd "$(dirname "$0")/../.." && pwd)/tests/gui/data}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
rgba = [
    [(200, 100, 50, 128), (255, 255, 255, 255), (0, 0, 0, 0), (10, 20, 30, 255)],
    [(255, 0, 0, 255), (0, 255, 0, 200), (0, 0, 255, 64), (128, 128, 128, 255)],
    [(1, 2, 3, 1), (250, 128, 7, 254), (60, 70, 80, 255), (255, 255, 0, 0)],
]
grey = [[0, 85, 170, 255], [17, 34, 51, 68], [200, 201, 202, 203]]
grey_alpha = [[255, 128, 0, 64], [1, 254, 255, 255], [100, 0, 200, 255]]
grey2 = [[0, 1, 2, 3], [3, 2, 1, 0], [1, 1, 2, 2]]
h, w = len(rgba), len(rgba[0])

def pam(name, tupltype, depth, maxval, rows):
    with open(f"{work}/{name}", "wb") as f:
        f.write(f"P7\nWIDTH {w}\nHEIGHT {h}\nDEPTH {depth}\nMAXVAL {maxval}\nTUPLTYPE {tupltype}\nENDHDR\n".encode())
        size = 2 if maxval > 255 else 1
        for row in rows:
            for px in row:
                for v in px:
                    f.write(v.to_bytes(size, "big"))

pam("rgba8.pam", "RGB_ALPHA", 4, 255, rgba)
# The high byte carries the 8-bit value; the low byte is 0, so scaling and stripping differ.
pam("rgba16.pam", "RGB_ALPHA", 4, 65535, [[tuple(v << 8 for v in px) for px in row] for row in rgba])
pam("rgb8.pam", "RGB", 3, 255, [[px[:3] for px in row] for row in rgba])
pam("alpha.pam", "GRAYSCALE", 1, 255, [[(px[3],) for px in row] for row in rgba])
pam("grey8.pam", "GRAYSCALE", 1, 255, [[(g,) for g in row] for row in grey])
pam("grey2.pam", "GRAYSCALE", 1, 3, [[(g,) for g in row] for row in grey2])
pam("greyalpha8.pam", "GRAYSCALE_ALPHA", 2, 255,
    [[(g, a) for g, a in zip(gr, ar)] for gr, ar in zip(grey, grey_alpha)])
pam("greyalpha16.pam", "GRAYSCALE_ALPHA", 2, 65535,
    [[(g << 8, a << 8) for g, a in zip(gr, ar)] for gr, ar in zip(grey, grey_alpha)])
PY

cd "$work"
pamtopng rgba8.pam >"$out/rgba8.png"
pamtopng rgba16.pam >"$out/rgba16.png"
pamtopng rgb8.pam >"$out/rgb8.png"
pamtopng -interlace rgba8.pam >"$out/rgba8_interlaced.png"
pamtopng grey8.pam >"$out/grey8.png"
pamtopng greyalpha8.pam >"$out/greyalpha8.png"
pamtopng greyalpha16.pam >"$out/greyalpha16.png"
pamtopnm rgb8.pam >rgb8.ppm
pamtopnm alpha.pam >alpha.pgm
pamtopnm grey2.pam >grey2.pgm
pnmtopng -compression=9 rgb8.ppm >"$out/palette.png"
pnmtopng -alpha=alpha.pgm rgb8.ppm >"$out/palette_trns.png"
pnmtopng grey2.pgm >"$out/grey2.png"
# The grey PNG with white (255) marked transparent through a tRNS chunk.
pamtopng -transparent=rgb:ff/ff/ff grey8.pam >"$out/grey8_trns.png"
pnmtopng -interlace -alpha=alpha.pgm rgb8.ppm >"$out/palette_trns_interlaced.png"
