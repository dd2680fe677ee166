"""Checks that no source file includes a header from a layer above its own.

The layers, lowest first: seams/ (the seam the core calls the front end through),
serial/, upload/, app/, then the two front ends, terminal/ and windows/, side by side:
neither includes the other. resources/ holds constants any layer may use. Prints each
include that reaches up or across and exits 1 when there is one.

usage: include_layers.py SOURCE_ROOT
"""
import pathlib
import re
import sys

from layer_sources import LAYERS, layer_sources, verdict
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(path, root):
    return path.relative_to(root).parts[0]


def headers(root):
    found = {}
    for folder in LAYERS:
        for header in (root / folder).rglob("*.h"):
            found.setdefault(header.name, []).append(header)
    return found


def reaches_up(source, header, root):
    """A header in a higher layer, or in the other front end."""
    own, other = folder_of(source, root), folder_of(header, root)
    return LAYERS[other] > LAYERS[own] or (LAYERS[other] == LAYERS[own] and other != own)


def beside(source, name):
    """A header beside the source is the one a quoted include finds first."""
    return (source.parent / name).exists()


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    known = headers(root)
    faults = []
    checked = 0
    for _, source in layer_sources(root):
        checked += 1
        for name in INCLUDE.findall(source.read_text(encoding="utf-8")):
            if beside(source, name):
                continue
            for header in known.get(name, []):
                if reaches_up(source, header, root):
                    faults.append(f"{source.relative_to(root)} includes {header.relative_to(root)}")
    return verdict(faults, checked, "includes reach up a layer")


if __name__ == "__main__":
    sys.exit(main())
