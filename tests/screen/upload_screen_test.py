#!/usr/bin/env python3
"""The terminal program as a person sees it on a terminal of 100 x 30: the abort
question stays on the screen until it is answered, after No one progress view goes on to
the completion text, the keys that stop the upload and the Enter that closes a box are
named, and at no moment does the screen hold a line drawn twice.

Each case is a real run against kt90rx-sim: only a real terminal shows what the person
sees. What is judged is screen states waited for with generous time-outs, and exit
status, which no load can bend.

usage: upload_screen_test.py --list
       upload_screen_test.py CASE --downloader P --sim P --firmware-dir D
Exit status: 0 passed, 1 failed, 77 skipped (no pyte for this Python)."""

import re
import sys
import typing

from case_runner import run_cases
from simulator import Simulator, program_env

ESC, CTRL_C = b"\x1b", b"\x03"


class Case(typing.NamedTuple):
    stop_key: bytes = None  # typed while the upload runs
    answer: bytes = None  # typed once the abort question is on the screen (None: never)
    whole: bool = True  # the run goes on to the completion text
    box: str = None  # a box of the main window, on its line as today, before the upload
    sim_options: tuple = ()


CASES = {
    "EscAnsweredNo": Case(ESC, b"n"),
    "EscAnsweredWithEnterAlone": Case(ESC, b"\r"),
    "CtrlCAnsweredNo": Case(CTRL_C, b"n"),
    "EscAnsweredYes": Case(ESC, b"y", whole=False),
    "CtrlCAnsweredYes": Case(CTRL_C, b"y", whole=False),
    # The upload ends under the open question: the window closes, and with it the question.
    "EscLeftUnanswered": Case(ESC),
    "NoKeyTyped": Case(),
    "WrongModelBox": Case(whole=False, box="[エラー] アダプタの種類が違います",
                          sim_options=("--wrong-model",)),
}

QUESTION = "[バージョンアップの中断] 中断しますか？ [y/N]"
UPLOADING = "バージョンアップ中です"  # as the view shows it, its trailing blanks cut
COMPLETED = "バージョンアップ完了 － キャンセルを押して終了してください"
ABORTED_BOX = "[中断しました] キャンセルを押して本バージョンアップアプリケーションを終了した後"
ENTER_GOES_ON = "Press Enter"
PART_BAR, OVERALL_BAR = "データ送信 [", "進行状況 ["
COUNTER = " data "


def no_line_twice(lines):
    drawn = [line for line in lines if line.strip()]
    twice = sorted({line for line in drawn if drawn.count(line) > 1})
    if twice:
        raise AssertionError("a line drawn twice: " + repr(twice) + "\n"
                             + "\n".join("|" + line for line in lines))


def count(lines, start):
    return sum(1 for line in lines if line.startswith(start))


def question_shown(lines):
    return any(line.startswith(QUESTION) for line in lines)


def question_left(lines):
    """Any of the question: a later text written over its start leaves the rest behind."""
    return any("[y/N]" in line for line in lines)


def counter(lines):
    return [line for line in lines if line.startswith(COUNTER)]


def check(condition, what, screen):
    if not condition:
        raise AssertionError(what + "\n" + screen.dump())


def stop_and_ask(screen, stop_key):
    """Types the stop key while the upload runs; returns once the question is on the
    screen and the view has been redrawn since: the upload went on under the question."""
    screen.wait_for(lambda lines: any(line.startswith(UPLOADING) for line in lines)
                    and counter(lines), "the upload's view")
    screen.type(stop_key)
    screen.wait_for(question_shown, "the abort question")
    asked = counter(screen.lines())
    screen.wait_for(lambda lines: not question_shown(lines) or counter(lines) != asked,
                    "the counter moving, or the question leaving the screen")
    check(question_shown(screen.lines()), "the question left the screen before it was answered",
          screen)


BAR_LINE = re.compile(r"(データ送信|進行状況) \[[#.]{40}\] +\d+")
COUNTER_LINE = re.compile(r" data +\d+ / \d+ bytes +\d+ ％ 終了")


def whole_view(lines, status, moved_from=None):
    """The view drawn to its end under `status` (a redraw may be caught halfway), with a
    counter other than `moved_from`."""
    return any(lines[i] == status and lines[i + 1].startswith(PART_BAR)
               and BAR_LINE.fullmatch(lines[i + 1]) and COUNTER_LINE.fullmatch(lines[i + 2])
               and lines[i + 2] != moved_from and lines[i + 3].startswith(OVERALL_BAR)
               and BAR_LINE.fullmatch(lines[i + 3]) for i in range(len(lines) - 3))


def answered_no(screen):
    screen.wait_for(lambda lines: not question_left(lines), "the question closed after No")
    after = (counter(screen.lines()) or [None])[0]
    screen.wait_for(lambda lines: whole_view(lines, UPLOADING, after), "the view redrawn after No")
    lines = screen.lines()
    check(count(lines, PART_BAR) == 1 and count(lines, OVERALL_BAR) == 1
          and count(lines, UPLOADING) == 1, "not exactly one progress view after No", screen)


def below(lines, first, then):
    """A line that starts with `then` below one that starts with `first`."""
    firsts = [i for i, line in enumerate(lines) if line.startswith(first)]
    return bool(firsts) and any(line.startswith(then) for line in lines[firsts[0] + 1:])


def box_says_enter_goes_on(screen, box):
    screen.wait_for(lambda lines: below(lines, box, ENTER_GOES_ON),
                    f"the box {box} and under it the line saying that Enter goes on")
    screen.type(b"\r")


def answered_yes(screen, stop_key):
    screen.wait_for(lambda lines: any(line.startswith(QUESTION) and line.endswith("y")
                                      for line in lines), "the answer after the question")
    # Esc's stop ends with a box, the close box's (Ctrl-C) with none.
    if stop_key == ESC:
        box_says_enter_goes_on(screen, ABORTED_BOX)


def keys_named(lines):
    """The line under the bars names the keys that stop the upload."""
    return any(lines[i].startswith(OVERALL_BAR) and "Esc" in lines[i + 1]
               and "Ctrl-C" in lines[i + 1] for i in range(len(lines) - 1))


def run_case(name, args):
    case = CASES[name]
    options = ("--expect-final-check",) if case.whole else ()
    sim = Simulator(args.sim, args.firmware_dir, options + case.sim_options)
    try:
        try:
            status, screen = run_program(args, sim.slave, case)
        finally:
            report = sim.stop()
        judge_end(screen, status, case.whole, report)
    except AssertionError as failure:
        raise AssertionError(f"{failure}\nthe simulator said:\n{sim.said()}") from None
    finally:
        sim.remove()


def judge_end(screen, status, whole, report):
    lines = screen.lines()
    check(status == (0 if whole else 1), f"exit status {status}", screen)
    if whole:
        check(any(line.startswith(COMPLETED) for line in lines), "no completion text", screen)
        check(count(lines, OVERALL_BAR) == 1, "not exactly one progress view at the end", screen)
        check(not question_left(lines), "the question left on the screen", screen)
        check(report.get("ok") is True, "the simulator found fault", screen)


def run_program(args, slave, case):
    env = program_env()
    from terminal_screen import TerminalScreen  # only once pyte is known to be there
    screen = TerminalScreen([args.downloader, "--port", slave, "--allow-stand-in"], env,
                            no_line_twice)
    try:
        if case.box:
            box_says_enter_goes_on(screen, case.box)
        elif case.stop_key is None:
            screen.wait_for(keys_named, "a line under the bars that names the stopping keys")
        else:
            stop_and_ask(screen, case.stop_key)
            if case.answer:
                screen.type(case.answer)
            if case.answer == b"y":
                answered_yes(screen, case.stop_key)
            elif case.answer:
                answered_no(screen)
        return screen.finish(), screen
    finally:
        screen.stop()


if __name__ == "__main__":
    sys.exit(run_cases(CASES, run_case))
