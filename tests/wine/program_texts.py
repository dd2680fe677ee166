"""The program's own texts, ids and captions, read from the files the build compiles.

The scenarios compare what the windows show with these, so a text changed in
resources/texts.h changes what the scenarios expect with it. A name that is not found
raises MissingName: a scenario must never compare with a text that was silently left
empty.
"""

import pathlib
import re

RESOURCES = pathlib.Path(__file__).resolve().parents[2] / "resources"

# A C string literal, escapes and all, and the escapes the resource files use.
_LITERAL = r'"(?:[^"\\\n]|\\.)*"'
_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", '"': '"', "\\": "\\", "'": "'", "0": "\0"}


class MissingName(LookupError):
    pass


def unescape(literal):
    """The text of one C string literal, quotes included."""
    body = literal[1:-1]
    out = []
    i = 0
    while i < len(body):
        if body[i] != "\\":
            out.append(body[i])
            i += 1
            continue
        letter = body[i + 1]
        if letter not in _ESCAPES:
            raise ValueError(f"escape \\{letter} in {literal} is not understood")
        out.append(_ESCAPES[letter])
        i += 2
    return "".join(out)


def join_literals(source):
    """Adjacent string literals as the compiler joins them, with whatever lies between."""
    return "".join(unescape(m) for m in re.findall(_LITERAL, source))


def parse_texts(source):
    """name -> text for every `inline constexpr const char* Name = "..." "...";`."""
    pattern = re.compile(
        r"inline\s+constexpr\s+const\s+char\s*\*\s*(\w+)\s*=\s*((?:\s*" + _LITERAL + r")+)\s*;")
    return {m.group(1): join_literals(m.group(2)) for m in pattern.finditer(source)}


def parse_pairs(source, table):
    """The `{"a", "b"}` rows of the array `table`, as a dict a -> b."""
    start = re.search(r"\b" + table + r"\s*\[\s*\]\s*=\s*\{", source)
    if not start:
        raise MissingName(f"no table {table}")
    end = source.find("};", start.end())
    rows = re.findall(r"\{\s*(" + _LITERAL + r")\s*,\s*((?:\s*" + _LITERAL + r")+)\s*\}",
                      source[start.end():end])
    return {unescape(a): join_literals(b) for a, b in rows}


def parse_ids(source):
    """name -> number for every `#define NAME number`."""
    return {m.group(1): int(m.group(2))
            for m in re.finditer(r"^\s*#define\s+(\w+)\s+(\d+)\s*$", source, re.MULTILINE)}


def parse_captions(source):
    """dialog name -> its CAPTION, from the dialogs of a resource script."""
    captions = {}
    for m in re.finditer(r"^(\w+)\s+DIALOG(?:EX)?\b(.*?)^BEGIN", source, re.MULTILINE | re.DOTALL):
        caption = re.search(r"^CAPTION\s+(" + _LITERAL + ")", m.group(2), re.MULTILINE)
        if caption:
            captions[m.group(1)] = unescape(caption.group(1))
    return captions


def parse_labels(source):
    """control id name -> the label of a CONTROL that has one, from a resource script."""
    return {m.group(2): unescape(m.group(1)) for m in
            re.finditer(r"^\s*CONTROL\s+(" + _LITERAL + r")\s*,\s*(\w+)\s*,", source, re.MULTILINE)}


class Table:
    """A dict whose missing names fail loudly, naming the file they were looked for in."""

    def __init__(self, values, where):
        self._values = values
        self._where = where

    def __getitem__(self, name):
        if name not in self._values:
            raise MissingName(f"{name} is not in {self._where}")
        return self._values[name]

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        return self[name]


def _read(name, root):
    return (root / name).read_text(encoding="utf-8")


def load(root=RESOURCES):
    """(texts, ids, captions, labels, image_faults) of the resources under `root`."""
    texts_h = _read("texts.h", root)
    rc = _read("kt90rx.rc", root)
    return (Table(parse_texts(texts_h), root / "texts.h"),
            Table(parse_ids(_read("ids.h", root)), root / "ids.h"),
            Table(parse_captions(rc), root / "kt90rx.rc"),
            Table(parse_labels(rc), root / "kt90rx.rc"),
            Table(parse_pairs(texts_h, "ImageFaults"), root / "texts.h"))
