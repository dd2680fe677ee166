#!/usr/bin/env python3
"""Checks that a built program carries one image set and not another.

Usage: firmware_embedded_check.py PROGRAM CARRIED_DIR ABSENT_DIR

Every image of CARRIED_DIR must occur in PROGRAM byte for byte; no image of ABSENT_DIR
that holds data may occur in it (the end record alone is the same in every set).
Prints one line per image; exits 1 when any image is not where it should be.
"""
import pathlib
import sys

NAMES = ["UDATA9", "UDATAA", "UDATAB", "UDATAC", "UDATAD", "UDATAE"]
END_RECORD_ONLY = b":00000001FF\r\n"


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    program = pathlib.Path(sys.argv[1]).read_bytes()
    carried, absent = pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    ok = True
    for name in NAMES:
        image = (carried / (name + ".hex")).read_bytes()
        found = image in program
        print("%s from %s: %s" % (name, carried, "carried" if found else "NOT CARRIED"))
        ok = ok and found
        other = (absent / (name + ".hex")).read_bytes()
        if other != END_RECORD_ONLY:
            found = other in program
            print("%s from %s: %s" % (name, absent, "CARRIED" if found else "absent"))
            ok = ok and not found
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
