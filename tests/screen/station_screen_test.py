#!/usr/bin/env python3
"""kt90rx-downloader --station over two adapters as a person sees it on a terminal of
100 x 30: the stop question and its [y/N] stay on the screen until answered; after No
the question leaves nothing behind and the upload goes on to a summary of two completed
ports; after Yes every port stops between two lines; and at no moment does the screen
hold a line drawn twice or two live lines of one port.

Each case is a real run against two kt90rx-sim: only a real terminal shows what the
person sees, and each port is a child process of its own, which the virtual world does
not model. What is judged is screen states waited for with generous time-outs, exit
status and the simulators' reports, which no load can bend.

usage: station_screen_test.py --list
       station_screen_test.py CASE --downloader P --sim P --firmware-dir D
Exit status: 0 passed, 1 failed, 77 skipped (no pyte for this Python)."""

import re
import sys
import typing

from case_runner import run_cases
from simulator import Simulator, program_env

ESC, CTRL_C = b"\x1b", b"\x03"


class Case(typing.NamedTuple):
    stop_key: bytes = None  # typed while both ports upload (None: never)
    answer: bytes = None  # typed once the question is on the screen
    whole: bool = True  # every port goes on to completion


CASES = {
    "CtrlCAnsweredNo": Case(CTRL_C, b"n"),
    "EscAnsweredNo": Case(ESC, b"n"),
    "CtrlCAnsweredYes": Case(CTRL_C, b"y", whole=False),
    "EscAnsweredYes": Case(ESC, b"y", whole=False),
    "NoKeyTyped": Case(),
}

QUESTION = "Stop the update on every port? [y/N]"
# A port's live line: its short name, what was found, the phase, a bar and the percent.
LIVE_LINE = re.compile(r"(\S+) +.*\[[#.]{20}\] +\d+%.*")
TOTALS = "{} completed, {} not completed, {} not flashed"
# How long the question is watched before it is answered: a child's progress comes at
# least at the end of each part, and against a fast simulator no part takes half as long,
# so a view that draws over its question does so within it. Under load a part may take
# longer: the case then misses its chance, it never fails for it.
QUESTION_WATCHED_S = 5.0


def live_lines(lines):
    return [m.group(1) for m in map(LIVE_LINE.fullmatch, lines) if m]


def one_of_each(lines):
    """No line drawn twice, and never two live lines for one port."""
    drawn = [line for line in lines if line.strip()]
    twice = sorted({line for line in drawn if drawn.count(line) > 1})
    ports = live_lines(lines)
    twice += sorted({"live line of " + port for port in ports if ports.count(port) > 1})
    if twice:
        raise AssertionError("drawn twice: " + repr(twice) + "\n"
                             + "\n".join("|" + line for line in lines))


def question_left(lines):
    """Any of the question: a later text written over its start leaves the rest behind."""
    return any("[y/N]" in line or "Stop the update" in line for line in lines)


def check(condition, what, screen):
    if not condition:
        raise AssertionError(what + "\n" + screen.dump())


def uploading(names):
    def both(lines):
        phases = {m.group(1): m.group(0) for m in map(LIVE_LINE.fullmatch, lines) if m}
        return all(" part " in phases.get(name, "") for name in names)
    return both


def ask_and_answer(screen, names, case):
    screen.wait_for(uploading(names), "both ports' live lines in their upload")
    screen.type(case.stop_key)
    screen.wait_for(lambda lines: any(line.startswith(QUESTION) for line in lines),
                    "the stop question")
    screen.read_for(QUESTION_WATCHED_S)
    check(any(line.startswith(QUESTION) for line in screen.lines()),
          "the question left the screen before it was answered", screen)
    screen.type(case.answer)
    screen.wait_for(lambda lines: not question_left(lines), "the question gone after its answer")


def summary_row(lines, name, outcome, reason):
    row = re.compile(re.escape(name) + r" +.* " + re.escape(outcome) + " +" + re.escape(reason)
                     + r" +\d+")
    return sum(1 for line in lines if row.fullmatch(line)) == 1


def unexplained(report, explained):
    return [p for p in report.get("problems", []) if not any(e in p for e in explained)]


def judge_end(screen, status, names, case, reports):
    lines = screen.lines()
    check(not question_left(lines), "the question left on the screen", screen)
    check(sorted(live_lines(lines)) == sorted(names), "not one live line per port", screen)
    if case.whole:
        check(status == 0, f"exit status {status}", screen)
        check(all(summary_row(lines, name, "completed", "-") for name in names)
              and TOTALS.format(2, 0, 0) in lines, "no summary of two completed ports", screen)
        check(all(report.get("ok") is True for report in reports), "a simulator found fault",
              screen)
        return
    check(status == 1, f"exit status {status}", screen)
    check(all(summary_row(lines, name, "not completed", "aborted") for name in names)
          and TOTALS.format(0, 2, 0) in lines, "no summary of two stopped ports", screen)
    # A cut record would be bytes the adapter did not ask for; a dropped one, a gap.
    stopped = ["differs from the expected image", " lines received", "no final check"]
    for report in reports:
        check(unexplained(report, stopped) == [], f"a port not stopped between two lines: "
              f"{report.get('problems')}", screen)


def run_station(args, slaves, case):
    from terminal_screen import TerminalScreen  # only once pyte is known to be there
    screen = TerminalScreen([args.downloader, "--station", *slaves, "--allow-stand-in"],
                            program_env(), one_of_each)
    names = [slave.removeprefix("/dev/") for slave in slaves]
    try:
        if case.stop_key:
            ask_and_answer(screen, names, case)
        return screen.finish(), screen, names
    finally:
        screen.stop()


def run_case(name, args):
    case = CASES[name]
    options = ("--expect-final-check",) if case.whole else ()
    sims = [Simulator(args.sim, args.firmware_dir, options) for _ in range(2)]
    try:
        try:
            status, screen, names = run_station(args, [sim.slave for sim in sims], case)
        finally:
            reports = [sim.stop() for sim in sims]
        judge_end(screen, status, names, case, reports)
    except AssertionError as failure:
        said = "\n".join(sim.said() for sim in sims)
        raise AssertionError(f"{failure}\nthe simulators said:\n{said}") from None
    finally:
        for sim in sims:
            sim.remove()


if __name__ == "__main__":
    sys.exit(run_cases(CASES, run_case))
