#!/usr/bin/env python3
"""make_zip.py OUT NAME PATH [NAME PATH ...]: a deflated ZIP archive whose members NAME hold
the bytes of the files PATH, in the order given; names are stored exactly as given."""
import sys
import zipfile

out = sys.argv[1]
pairs = sys.argv[2:]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
    for name, path in zip(pairs[0::2], pairs[1::2]):
        with open(path, "rb") as f:
            archive.writestr(zipfile.ZipInfo(name), f.read(), zipfile.ZIP_DEFLATED)
