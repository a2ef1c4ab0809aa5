#!/usr/bin/env python3
"""Fails when a source file of the product includes a header of a layer above its own.

    tools/ci/check-layers.py [SOURCE_DIR]

Each folder below belongs to one layer and may include its own headers and those of the
layers it stands on (ARCHITECTURE.md). The most specific folder wins: plugin/model is not
plugin. Tests, benchmarks, fuzz targets and tools stand on top and are not checked.
"""
import pathlib
import re
import sys

# Layer -> the layers it stands on, directly or not.
STANDS_ON = {
    "platform/vst": set(),
    "platform": {"platform/vst"},
    "content": {"platform", "platform/vst"},
    "gui": {"platform", "platform/vst"},
    "engine/core": set(),
    "plugin/model": {"engine/core", "platform/vst"},
    "engine": {"engine/core", "plugin/model", "content", "platform", "platform/vst"},
    "plugin": {"engine", "engine/core", "plugin/model", "content", "platform", "platform/vst"},
    "editor": {"plugin", "engine", "engine/core", "plugin/model", "gui", "content", "platform", "platform/vst"},
    "plugin/entry": {"editor", "plugin", "engine", "engine/core", "plugin/model", "gui", "content", "platform",
                     "platform/vst"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(path):
    best = None
    for layer in STANDS_ON:
        if path == layer or path.startswith(layer + "/"):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    faults = []
    for top in sorted({layer.split("/")[0] for layer in STANDS_ON}):
        for file in sorted((root / top).rglob("*")):
            if file.suffix not in (".h", ".cpp"):
                continue
            source = file.relative_to(root).as_posix()
            own = layer_of(source)
            for number, line in enumerate(file.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = layer_of(match.group(1))
                if target is None or target == own or target in STANDS_ON[own]:
                    continue
                faults.append(f"{source}:{number}: {own} includes {match.group(1)} of {target}, a layer it does not stand on")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
