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
