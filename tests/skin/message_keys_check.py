#!/usr/bin/env python3
"""Every message key the code names ("ERR_...", "WRN_...", "NTC_...", "LIVE_...") has a text in
the built-in skin's first string list, so no user ever sees a bare key.

usage: message_keys_check.py SOURCE_DIR SKIN_XML"""
import pathlib, re, sys
import xml.etree.ElementTree as ET

source, skin = pathlib.Path(sys.argv[1]), sys.argv[2]
key = re.compile(r'"((?:ERR|WRN|NTC)_[A-Z0-9_]+_[HB]|LIVE_[A-Z0-9_]+)"')
used = {}
for folder in ("plugin", "engine", "content", "gui", "editor"):
    for path in (source / folder).rglob("*"):
        if path.suffix in (".cpp", ".h"):
            for k in key.findall(path.read_text(errors="replace")):
                used.setdefault(k, str(path.relative_to(source)))
first = ET.parse(skin).getroot().find(".//STRINGLIST")
known = {s.get("NAME") for s in first.iter("STRING")} if first is not None else set()
missing = sorted(k for k in used if k not in known)
for k in missing:
    print(f"{k} (named in {used[k]}) has no text in {skin}")
print(f"{len(used)} message keys named, {len(missing)} without a text")
sys.exit(1 if missing else 0)
