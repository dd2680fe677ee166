"""The tool's own sources, layer by layer, for the checks that read them
(include_layers.py, time_seams.py)."""
import pathlib

# Lowest first: ui/ (the seams the core calls the front end through), serial/, upload/, app/.
LAYERS = ["ui", "serial", "upload", "app"]


def layer_sources(root):
    """(layer, path) of every .h and .cpp of the layers below `root`, in a fixed order."""
    root = pathlib.Path(root)
    for layer in LAYERS:
        for source in sorted((root / layer).rglob("*")):
            if source.suffix in (".h", ".cpp"):
                yield layer, source


def verdict(faults, checked, what):
    """Prints each fault and the count; the exit status: 1 when there is a fault or no file
    was checked."""
    for fault in faults:
        print(fault)
    print(f"{checked} files checked, {len(faults)} {what}")
    return 1 if faults or checked == 0 else 0
