"""The tool's own sources, layer by layer, for the checks that read them
(include_layers.py, time_seams.py)."""
import pathlib

# Each folder and its layer, lowest first: seams/ (the seam the core calls the front end
# through), serial/, upload/, app/ (the version-up command), then the two front ends side
# by side, which never include each other.
LAYERS = {"seams": 0, "serial": 1, "upload": 2, "app": 3, "terminal": 4, "windows": 4}


def layer_sources(root):
    """(folder, path) of every .h and .cpp of the layers below `root`, in a fixed order."""
    root = pathlib.Path(root)
    for folder in LAYERS:
        for source in sorted((root / folder).rglob("*")):
            if source.suffix in (".h", ".cpp"):
                yield folder, source


def verdict(faults, checked, what):
    """Prints each fault and the count; the exit status: 1 when there is a fault or no file
    was checked."""
    for fault in faults:
        print(fault)
    print(f"{checked} files checked, {len(faults)} {what}")
    return 1 if faults or checked == 0 else 0
