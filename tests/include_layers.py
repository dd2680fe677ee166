"""Checks that no source file includes a header from a layer above its own.

The layers, lowest first: ui/ (the seams the core calls the front end through), serial/,
upload/, app/. resources/ holds constants any layer may use. Prints each include that
reaches up and exits 1 when there is one.

usage: include_layers.py SOURCE_ROOT
"""
import pathlib
import re
import sys

from layer_sources import LAYERS, layer_sources, verdict
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(path, root):
    return LAYERS.index(path.relative_to(root).parts[0])


def headers(root):
    found = {}
    for layer in LAYERS:
        for header in (root / layer).rglob("*.h"):
            found.setdefault(header.name, []).append(header)
    return found


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    known = headers(root)
    faults = []
    checked = 0
    for _, source in layer_sources(root):
        checked += 1
        own = layer_of(source, root)
        for name in INCLUDE.findall(source.read_text(encoding="utf-8")):
            for header in known.get(name, []):
                if layer_of(header, root) > own:
                    faults.append(f"{source.relative_to(root)} includes {header.relative_to(root)}")
    return verdict(faults, checked, "includes reach up a layer")


if __name__ == "__main__":
    sys.exit(main())
