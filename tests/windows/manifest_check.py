#!/usr/bin/env python3
"""Checks the application manifest inside a Windows program: resource type 24 (RT_MANIFEST),
id 1, found by walking the PE's resource directory as the loader does. It must be XML the
loader can parse, ask for no elevation (asInvoker), bring in Common Controls 6.0.0.0, be
PerMonitorV2 DPI aware with true/pm as the older systems' fallback, and name Windows 7, 8,
8.1 and 10/11 as supported.

Usage: manifest_check.py EXE
Exits 1 with the reason on the first failure; prints one line when all is well.
"""
import struct
import sys
import xml.etree.ElementTree as ElementTree

RT_MANIFEST = 24
CREATEPROCESS_MANIFEST_ID = 1

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
# trustInfo is in asm.v3 today; asm.v2 is the older spelling the loader still takes.
TRUST_NAMESPACES = ("urn:schemas-microsoft-com:asm.v3", "urn:schemas-microsoft-com:asm.v2")
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"

SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10/11",
}
COMMON_CONTROLS = {
    "type": "win32",
    "name": "Microsoft.Windows.Common-Controls",
    "version": "6.0.0.0",
    "processorArchitecture": "*",
    "publicKeyToken": "6595b64144ccf1df",
}


class Problem(Exception):
    pass


def _unpack(fmt, data, offset):
    if offset < 0 or offset + struct.calcsize(fmt) > len(data):
        raise Problem("the PE structure at 0x%x runs past the end of the file" % offset)
    return struct.unpack_from(fmt, data, offset)


class PeImage:
    """The sections and the resource directory's place, from the PE headers."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise Problem("not a PE file (no MZ header)")
        pe = _unpack("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise Problem("not a PE file (no PE signature)")
        sections, optional_size = _unpack("<2xH12xH2x", data, pe + 4)
        optional = pe + 24
        magic = _unpack("<H", data, optional)[0]
        if magic == 0x10B:
            directories = optional + 96
        elif magic == 0x20B:
            directories = optional + 112
        else:
            raise Problem("unknown optional header magic 0x%x" % magic)
        count = _unpack("<I", data, directories - 4)[0]
        if count <= 2:
            raise Problem("the program has no resource directory")
        self.resource_rva, self.resource_size = _unpack("<II", data, directories + 2 * 8)
        if self.resource_rva == 0:
            raise Problem("the program has no resources")
        self.sections = []
        table = optional + optional_size
        for index in range(sections):
            rva, raw_size, raw_offset = _unpack("<12xIII", data, table + 40 * index)
            self.sections.append((rva, raw_size, raw_offset))

    def offset(self, rva, length):
        """The file offset of `length` bytes at `rva`, all inside one section's raw data."""
        for start, raw_size, raw_offset in self.sections:
            if start <= rva and rva + length <= start + raw_size:
                return raw_offset + rva - start
        raise Problem("RVA 0x%x (+%d) lies in no section's data" % (rva, length))


def resource_entries(pe, directory):
    """The (id, is_directory, target) entries of the resource directory at `directory`,
    an offset from the resource section's start; entries named by a string have id None."""
    base = pe.offset(pe.resource_rva, 16)
    named, numbered = _unpack("<12xHH", pe.data, base + directory)
    entries = []
    for index in range(named + numbered):
        name, target = _unpack("<II", pe.data, base + directory + 16 + 8 * index)
        entry_id = None if name & 0x80000000 else name
        entries.append((entry_id, bool(target & 0x80000000), target & 0x7FFFFFFF))
    return entries


def find_resource(pe, type_id, resource_id):
    """The bytes of every language of resource `resource_id` of type `type_id`."""
    base = pe.offset(pe.resource_rva, 16)
    for entry_type, is_dir, types in resource_entries(pe, 0):
        if entry_type != type_id or not is_dir:
            continue
        for entry_id, is_dir, languages in resource_entries(pe, types):
            if entry_id != resource_id or not is_dir:
                continue
            found = []
            for language, is_dir, leaf in resource_entries(pe, languages):
                if is_dir:
                    raise Problem("resource %d/%d has a fourth directory level" % (type_id, resource_id))
                rva, size = _unpack("<II", pe.data, base + leaf)
                start = pe.offset(rva, size)
                found.append((language, pe.data[start:start + size]))
            return found
    return []


def manifest_of(exe):
    pe = PeImage(exe)
    found = find_resource(pe, RT_MANIFEST, CREATEPROCESS_MANIFEST_ID)
    if not found:
        raise Problem("no manifest resource (type 24, id 1)")
    if len(found) > 1:
        raise Problem("manifest resource 1 in %d languages; the loader takes only one" % len(found))
    return found[0][1]


def _one(root, path, what):
    matches = root.findall(path)
    if len(matches) != 1:
        raise Problem("the manifest has %d %s, expected one" % (len(matches), what))
    return matches[0]


def check_manifest_text(text):
    """Raises Problem for the first thing the loader would do otherwise than intended."""
    try:
        root = ElementTree.fromstring(text)
    except ElementTree.ParseError as error:
        raise Problem("the manifest is not well-formed XML (%s): Windows refuses to start the program" % error)
    if root.tag != "{%s}assembly" % ASM_V1 or root.get("manifestVersion") != "1.0":
        raise Problem("the manifest's root is %s, not an asm.v1 assembly of version 1.0" % root.tag)

    levels = [element.get("level") for ns in TRUST_NAMESPACES
              for element in root.iter("{%s}requestedExecutionLevel" % ns)]
    if levels != ["asInvoker"]:
        raise Problem("requestedExecutionLevel is %s, expected asInvoker once" % levels)

    controls = root.findall("{0}dependency/{0}dependentAssembly/{0}assemblyIdentity".format("{%s}" % ASM_V1))
    controls = [element for element in controls if element.get("name") == COMMON_CONTROLS["name"]]
    if len(controls) != 1:
        raise Problem("the manifest has %d dependencies on Common-Controls, expected one" % len(controls))
    for attribute, value in COMMON_CONTROLS.items():
        if controls[0].get(attribute) != value:
            raise Problem("the Common-Controls dependency's %s is %r, expected %r"
                          % (attribute, controls[0].get(attribute), value))

    settings = "{%s}application/{%s}windowsSettings/" % (ASM_V3, ASM_V3)
    awareness = _one(root, settings + "{%s}dpiAwareness" % SETTINGS_2016, "2016 dpiAwareness")
    # The loader takes the first value of the list it knows.
    first = (awareness.text or "").split(",")[0].strip()
    if first.lower() != "permonitorv2":
        raise Problem("dpiAwareness starts with %r, expected PerMonitorV2" % first)
    aware = _one(root, settings + "{%s}dpiAware" % SETTINGS_2005, "2005 dpiAware")
    if (aware.text or "").strip().lower() != "true/pm":
        raise Problem("dpiAware is %r, expected true/pm" % aware.text)

    listed = {(element.get("Id") or "").lower()
              for element in root.iter("{%s}supportedOS" % COMPATIBILITY)}
    for guid, system in SUPPORTED_OS.items():
        if guid not in listed:
            raise Problem("supportedOS lacks %s %s" % (system, guid))


def manifest_problem(exe):
    """None when `exe` (the program's bytes) carries the manifest it should, else why not."""
    try:
        check_manifest_text(manifest_of(exe))
    except Problem as problem:
        return str(problem)
    return None


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: manifest_check.py EXE")
    path = sys.argv[1]
    with open(path, "rb") as program:
        problem = manifest_problem(program.read())
    if problem:
        sys.exit("manifest_check: %s: %s" % (path, problem))
    print("manifest_check: %s ok (asInvoker, Common-Controls 6.0.0.0, PerMonitorV2, %d supportedOS)"
          % (path, len(SUPPORTED_OS)))


if __name__ == "__main__":
    main()
