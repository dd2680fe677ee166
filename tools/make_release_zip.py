#!/usr/bin/env python3
"""Packs a folder into a zip whose bytes depend only on the files' names and contents.

Usage: make_release_zip.py OUT.zip FOLDER

The members are FOLDER's files under FOLDER's own name, in sorted order, each dated
SOURCE_DATE_EPOCH (UTC) with fixed permissions and no owner, so that two builds of the
same commit give the same zip. Names outside ASCII are stored as UTF-8 and flagged so,
which is how Windows' own zip support reads them.
"""
import os
import sys
import time
import zipfile


def member_info(name, executable, date_time):
    info = zipfile.ZipInfo(name, date_time)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3
    info.external_attr = (0o100755 if executable else 0o100644) << 16
    return info


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[2])
    out, folder = sys.argv[1], sys.argv[2].rstrip("/")
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    # A zip's dates start in 1980 and have two-second steps.
    date_time = time.gmtime(max(epoch, 315532800))[:6]
    top = os.path.basename(folder)
    paths = []
    for root, dirs, files in os.walk(folder):
        paths.extend(os.path.relpath(os.path.join(root, f), folder) for f in files)
    with zipfile.ZipFile(out, "w") as archive:
        for rel in sorted(paths):
            path = os.path.join(folder, rel)
            with open(path, "rb") as f:
                data = f.read()
            executable = bool(os.stat(path).st_mode & 0o111)
            info = member_info(top + "/" + rel.replace(os.sep, "/"), executable, date_time)
            archive.writestr(info, data, compresslevel=9)


if __name__ == "__main__":
    main()
