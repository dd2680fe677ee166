"""The command line every screen script shares: `--list` names its cases for CMake, and a
case named runs once, exit 0 when it passed, 1 when it failed, 77 (skipped) without pyte."""

import argparse
import os
import sys


def run_cases(cases, run_case):
    parser = argparse.ArgumentParser()
    parser.add_argument("case", nargs="?", choices=sorted(cases))
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--downloader")
    parser.add_argument("--sim")
    parser.add_argument("--firmware-dir")
    args = parser.parse_args()
    if args.list:
        for name in cases:
            print(name)
        return 0
    try:
        import pyte  # noqa: F401
    except ImportError:
        print(f"SKIPPED: {sys.executable} has no pyte (Debian's python3-pyte; "
              "bash scripts/setup.sh tests installs it)")
        return 77
    # The case reads the screen and types on it in real time: in a session of its own it
    # gets a session's share of the cores, not a sliver of CTest's.
    try:
        os.setsid()
    except OSError:
        pass
    try:
        run_case(args.case, args)
    except AssertionError as failure:
        print(f"FAILED {args.case}: {failure}")
        return 1
    print(f"passed {args.case}")
    return 0
