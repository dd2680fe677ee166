#!/usr/bin/env python3
"""Checks a release's Windows zip: the members it must hold and nothing else, Windows
text for the documents, the licence word for word, one fixed date on every member, and a
32-bit program whose header time is the source's date (or none), not its link time, whose
version resource says the version in the zip's name, and which carries its manifest.

Usage: zip_check.py ZIP SOURCE_DIR
Exits 1 with the reason on the first failure.
"""
import os
import re
import calendar
import struct
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "windows"))
from manifest_check import manifest_problem  # noqa: E402

BOM = b"\xef\xbb\xbf"


def fail(reason):
    sys.exit("zip_check: " + reason)


def expected_members(top, source_dir):
    names = {"kt90rx-downloader.exe", "README.txt", "LICENSE.txt", "FLASHING.txt"}
    if os.path.exists(os.path.join(source_dir, "docs", "使い方.md")):
        names.add("使い方.txt")
    return {top + "/" + name for name in names}


def check_windows_text(name, data):
    if not data.startswith(BOM):
        fail(name + " does not start with a UTF-8 BOM")
    if re.search(rb"(?<!\r)\n", data) or re.search(rb"\r(?!\n)", data):
        fail(name + " has a line end other than CRLF")
    data.decode("utf-8")


def check_licence(data, source_dir):
    with open(os.path.join(source_dir, "LICENSE"), "rb") as licence:
        source = licence.read().replace(b"\r", b"")
    if data[len(BOM):].replace(b"\r\n", b"\n") != source:
        fail("LICENSE.txt is not the source's LICENSE")


def version_strings(exe):
    """The values of FileVersion and ProductVersion in the version resource."""
    values = {}
    for key in ("FileVersion", "ProductVersion"):
        pattern = (key + "\0").encode("utf-16-le") + rb"(?:\0\0)*((?:[^\0].|\0[^\0])*?)\0\0"
        match = re.search(pattern, exe, re.S)
        if match:
            values[key] = match.group(1).decode("utf-16-le")
    return values


def check_program(exe, version, source_date):
    pe = struct.unpack_from("<I", exe, 0x3C)[0]
    if exe[pe:pe + 4] != b"PE\0\0":
        fail("kt90rx-downloader.exe is not a PE file")
    machine, _, stamp = struct.unpack_from("<HHI", exe, pe + 4)
    if machine != 0x14C:
        fail("kt90rx-downloader.exe is not a 32-bit x86 program (machine 0x%x)" % machine)
    # The strip writes SOURCE_DATE_EPOCH there, the zip's dates step by 2 s; ld alone, 0.
    if stamp != 0 and not 0 <= stamp - source_date < 2:
        fail("kt90rx-downloader.exe carries a link time (%d)" % stamp)
    for key, value in version_strings(exe).items():
        if value != version:
            fail("the version resource's %s is %r, the zip's name says %r" % (key, value, version))
    if len(version_strings(exe)) != 2:
        fail("the version resource lacks FileVersion or ProductVersion")
    fixed = exe.find(struct.pack("<I", 0xFEEF04BD))
    if fixed < 0:
        fail("the version resource has no fixed file information")
    file_ms = struct.unpack_from("<I", exe, fixed + 8)[0]
    number = re.match(r"(\d+)\.(\d+)", version)
    if (file_ms >> 16, file_ms & 0xFFFF) != (int(number.group(1)), int(number.group(2))):
        fail("the fixed file version %d.%d differs from %s" % (file_ms >> 16, file_ms & 0xFFFF, version))
    problem = manifest_problem(exe)
    if problem:
        fail("kt90rx-downloader.exe: " + problem)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[3])
    path, source_dir = sys.argv[1], sys.argv[2]
    match = re.fullmatch(r"(kt90rx-downloader-(\d+\.\d+\w*)-win32)\.zip", os.path.basename(path))
    if not match:
        fail("unexpected file name " + os.path.basename(path))
    top, version = match.group(1), match.group(2)
    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
        names = {info.filename for info in infos}
        if names != expected_members(top, source_dir):
            fail("members %s, expected %s" % (sorted(names), sorted(expected_members(top, source_dir))))
        if [info.filename for info in infos] != sorted(names):
            fail("members are not in sorted order")
        if len({info.date_time for info in infos}) != 1:
            fail("members carry different dates")
        source_date = calendar.timegm(infos[0].date_time)
        for info in infos:
            data = archive.read(info)
            if info.filename.endswith(".txt"):
                check_windows_text(info.filename, data)
                if info.filename == top + "/LICENSE.txt":
                    check_licence(data, source_dir)
            else:
                check_program(data, version, source_date)
    print("zip_check: %s ok (version %s)" % (os.path.basename(path), version))


if __name__ == "__main__":
    main()
