"""End-to-end scenarios of the Windows program under Wine, on a display of their own,
against the adapter simulator on pseudo-terminals that a Wine prefix maps as COM ports.

usage: /usr/bin/python3 tests/wine/scenarios.py --exe-dir EXE_DIR --sim SIM --firmware DIR
                                                --out OUT [--prefix DIR] [--dpi N] SCENARIO...
  EXE_DIR   holds kt90rx-downloader.exe and kt90rx-wine-driver.exe (one build)
  SIM       the native kt90rx-sim
  DIR       the six images the program embeds (the simulator compares with them)
  OUT       receives the simulators' reports, logs, a screenshot per scenario and the two
            window pictures of the README
  --prefix  the Wine prefix to use, made there when it is missing or of another recipe;
            by default the one of the CTest resource the case was given, in --prefixes,
            or OUT/wineprefix without CTest
  --dpi     the prefix's display DPI (default 96; 144 is Windows' 150 %)
  --list    prints the scenarios' names, longest first
Prints a line per check; exits 0 when every scenario passed, 1 when one failed, 77 when
every one was skipped, 2 on a usage error or a machine not ready for them.
"""

import argparse
import hashlib
import os
import pathlib
import re
import signal
import subprocess
import sys
import threading
import time
import traceback

import checks
import file_events
import firmware_scenarios
from harness import (ID, ID_NO, ID_OK, ID_YES, LABEL, MAIN, TEXT, UPLOAD, UPLOAD_LIMIT_S,
                     LoaderFailed, Machine, Scenario, SetupFailed, log, winpath)

REPO = pathlib.Path(__file__).resolve().parents[2]
STAND_IN_DIGESTS = REPO / "resources/firmware/standin.sha256"
# The trace's line once the command has closed its port.
PORT_CLOSED = re.compile(r"^ *[0-9]+ close$", re.MULTILINE)
SKIPPED = 77
# A completed upload closes its window about 4 s after the completion text; the bounds
# are wide so that a loaded machine does not fail the check, yet a window that closes at
# once or never still does.
AUTO_CLOSE_MIN_S = 3
AUTO_CLOSE_MAX_S = 10
# Under Wine a write returns once the pseudo-terminal holds the bytes, not once they have
# left as on Windows, and Cancel puts the port's own speed back as the program ends: a
# person's pause before it lets the line carry what is held at the speed it was sent at
# (half a second was enough in every run here).
PAUSE_BEFORE_CANCEL_S = 2


def happy_path(s):
    if not s.add_adapter("happy_path", 3, "--expect-final-check"):
        return
    s.unusual_settings("happy_path")
    s.start("happy_path")
    s.equal("status at start", TEXT.Idle, s.status_line())
    s.equal("the port list holds the openable ports only, bare under Wine",
            f"COM3 {TEXT.AutoDetect}", s.port_entries())
    s.equal("the first port is selected", "COM3", s.driver.text("selected", MAIN, ID.IDC_PORT_LIST))
    s.press_version_up()
    s.await_completion()
    # The program shows the completion text, then disables the button.
    s.act("Version-up is disabled", "wait-enabled", MAIN, ID.IDC_VERSION_UP, 0, 10)
    s.screenshot("happy_path")
    s.window_picture("happy_path", MAIN, "main-window")
    s.end()
    s.report_says("the adapter holds all six images", "happy_path", checks.all_parts_match)
    s.report_says("the adapter answered the final check", "happy_path", checks.heard_command,
                  checks.FINAL_CHECK)
    s.report_says("the conversation kept the adapter's rules", "happy_path", checks.conversation_ok)


def auto_close(s):
    if not s.add_adapter("auto_close", 3, "--expect-final-check"):
        return
    s.start("auto_close")
    s.press_version_up()
    s.act("the upload completes", "wait-text", UPLOAD, ID.IDC_UPLOAD_STATUS, TEXT.UploadDone, UPLOAD_LIMIT_S)
    shown = time.monotonic()
    s.equal("the overall bar is full", "100", s.driver.text("bar", UPLOAD, ID.IDC_OVERALL_BAR))
    geometry = s.driver.text("rect", UPLOAD)
    # The picture is taken while the closing is timed: a slow screenshot delays no check.
    picture = threading.Thread(target=lambda: (s.screenshot("auto_close"),
                                               s.machine.crop("auto_close", geometry, "upload-window")))
    picture.start()
    s.act("the upload window closes by itself", "wait-gone", UPLOAD, AUTO_CLOSE_MAX_S)
    open_for = round(time.monotonic() - shown, 2)
    s.check(f"it stayed about 4 s ({open_for} s)", AUTO_CLOSE_MIN_S <= open_for <= AUTO_CLOSE_MAX_S,
            f"expected {AUTO_CLOSE_MIN_S} to {AUTO_CLOSE_MAX_S} s")
    picture.join()
    s.await_completion(60)
    s.end()
    s.report_says("the conversation kept the adapter's rules", "auto_close", checks.conversation_ok)


def wrong_model(s):
    if not s.add_adapter("wrong_model", 3, "--wrong-model"):
        return
    s.start("wrong_model")
    s.press_version_up()
    s.equal(f"the box captioned {TEXT.CaptionError}", TEXT.WrongModel, s.box(TEXT.CaptionError))
    s.screenshot("wrong_model")
    s.answer(TEXT.CaptionError, ID_OK, "OK is pressed")
    s.equal("the status line is kept", TEXT.CheckingPower, s.status_line())
    s.equal("Version-up is still enabled", "1", s.version_up_enabled())
    s.end()
    s.report_says("the loader was not entered", "wrong_model", checks.never_heard, checks.LOADER)
    s.report_says("nothing else was wrong", "wrong_model", checks.ended_early)


def abort_by_escape(s, shot):
    """Esc in the upload window, Yes to the abort question, and the message that follows
    once the window has closed; screenshots `shot` and `shot`-message."""
    s.act("Esc is pressed", "escape", UPLOAD)
    s.equal("the abort question", TEXT.AskAbort, s.box(TEXT.CaptionAskAbort, 10))
    s.screenshot(shot)
    s.act("Yes is pressed", "answer", TEXT.CaptionAskAbort, ID_YES)
    s.equal("the second message", TEXT.Aborted, s.box(TEXT.CaptionAborted, 10))
    s.act("the upload window has closed", "wait-gone", UPLOAD, 1)
    s.screenshot(f"{shot}-message")


def escape_abort_at(s, shot, percent):
    """Version-up, the abort by Esc once the overall bar shows `percent`, and OK to the
    message that follows."""
    s.press_version_up()
    s.act("the upload runs", "wait-bar", UPLOAD, ID.IDC_OVERALL_BAR, percent, UPLOAD_LIMIT_S)
    abort_by_escape(s, shot)
    s.act("OK is pressed", "answer", TEXT.CaptionAborted, ID_OK)
    s.act("the message closes", "wait-gone", TEXT.CaptionAborted, 10)


def escape_abort(s):
    if not s.add_adapter("escape_abort", 3):
        return
    s.unusual_settings("escape_abort")
    s.start("escape_abort")
    escape_abort_at(s, "escape_abort", 30)
    s.equal("the status line is kept", TEXT.Upgrading, s.status_line())
    s.equal("Version-up is still enabled", "1", s.version_up_enabled())
    s.end()
    s.report_says("no final check was sent", "escape_abort", checks.never_heard, checks.FINAL_CHECK)
    s.report_says("nothing else was wrong", "escape_abort", checks.ended_early)


def paced_escape_abort(s):
    """On a line paced at its true rate the driver holds lines the program has written that
    have not left yet; an abort lets them go out whole, never half a record."""
    if not s.add_adapter("paced_escape_abort", 3, paced=True):
        return
    s.start("paced_escape_abort")
    escape_abort_at(s, "paced_escape_abort", 5)
    time.sleep(PAUSE_BEFORE_CANCEL_S)
    s.end()
    s.report_says("the adapter took lines of the first image", "paced_escape_abort",
                  checks.took_first_image_lines)
    s.report_says("only whole lines reached the adapter", "paced_escape_abort", checks.ended_early)


def port_above_nine(s):
    """COM10 and above open only through the device namespace; the list still says COM10 and
    sorts it as text, before COM3. The adapter on COM3 stays silent, so only the right port
    can complete."""
    if not (s.add_adapter("port_above_nine", 10, "--expect-final-check")
            and s.add_adapter("port_above_nine-com3", 3, "--no-answer")):
        return
    s.start("port_above_nine")
    s.equal("the port list", f"COM10 COM3 {TEXT.AutoDetect}", s.port_entries())
    s.press_version_up()
    s.await_completion()
    s.screenshot("port_above_nine")
    s.end()
    s.report_says("COM10's adapter holds all six images", "port_above_nine", checks.all_parts_match)
    s.report_says("COM3's adapter heard nothing", "port_above_nine-com3", checks.nothing_heard)
    s.report_says("COM10's conversation kept the adapter's rules", "port_above_nine", checks.conversation_ok)


def port_chosen(s):
    """--port COM4 selects COM4's entry at start, though COM3 comes first in the list; the
    version-up runs there and COM3 hears nothing."""
    if not (s.add_adapter("port_chosen-com3", 3, "--no-answer")
            and s.add_adapter("port_chosen", 4, "--expect-final-check")):
        return
    s.launch("port_chosen", "--allow-stand-in", "--port", "com4")
    s.equal("the port list", f"COM3 COM4 {TEXT.AutoDetect}", s.port_entries())
    s.equal("COM4 is selected", "COM4", s.driver.text("selected", MAIN, ID.IDC_PORT_LIST))
    s.press_version_up()
    s.await_completion()
    s.end()
    s.report_says("COM4's adapter holds all six images", "port_chosen", checks.all_parts_match)
    s.report_says("COM3's adapter heard nothing", "port_chosen-com3", checks.nothing_heard)
    s.report_says("COM4's conversation kept the adapter's rules", "port_chosen", checks.conversation_ok)


def auto_detect(s):
    """自動検出 probes every port at once: COM1 answers nothing and hears no more than the
    first probe, COM2 is another device and hears no more than the two probes, and the
    version-up runs on COM3, the adapter, which the list then shows chosen. The two ports
    only probed keep the settings they had."""
    if not (s.add_adapter("auto_detect-com1", 1, "--no-answer")
            and s.add_adapter("auto_detect-com2", 2, "--wrong-model")
            and s.add_adapter("auto_detect", 3, "--expect-final-check")):
        return
    s.unusual_settings("auto_detect-com1")
    s.unusual_settings("auto_detect-com2")
    trace = s.out / "auto_detect.trace"
    s.launch("auto_detect", "--allow-stand-in", "--trace", winpath(trace))
    s.equal("the port list", f"COM1 COM2 COM3 {TEXT.AutoDetect}", s.port_entries())
    s.choose_auto_detect()
    s.press_version_up()
    s.await_completion()
    s.equal("COM3 is selected", "COM3", s.driver.text("selected", MAIN, ID.IDC_PORT_LIST))
    s.screenshot("auto_detect")
    s.end()
    s.trace_says("the status line said the search", trace, f" status {re.escape(TEXT.SearchingAdapter)}$")
    s.trace_says("the status line named COM3", trace, f" status {re.escape(TEXT.AdapterFound)}COM3$")
    s.trace_says("COM1's verdict is traced", trace, " probe COM1: no answer$")
    s.trace_says("COM2's verdict is traced", trace, " probe COM2: another device$")
    s.trace_says("COM3's verdict is traced", trace, " probe COM3: adapter: KT90RX")
    s.report_says("COM3's adapter holds all six images", "auto_detect", checks.all_parts_match)
    s.report_says("COM3's conversation kept the adapter's rules", "auto_detect", checks.conversation_ok)
    s.report_says(f"COM1 heard {checks.PROBE} alone", "auto_detect-com1", checks.heard, checks.PROBE)
    s.report_says(f"COM2 heard {checks.PROBE} and AATI2 alone", "auto_detect-com2", checks.heard,
                  checks.PROBE, "AATI2")


def auto_detect_none(s):
    """No adapter on any port: a box says so, and nothing but the probe is sent."""
    if not s.add_adapter("auto_detect_none", 1, "--no-answer"):
        return
    s.start("auto_detect_none")
    s.choose_auto_detect()
    s.press_version_up()
    s.equal(f"the box captioned {TEXT.CaptionStatus}", TEXT.AdapterNotFound, s.box(TEXT.CaptionStatus))
    s.screenshot("auto_detect_none")
    s.answer(TEXT.CaptionStatus, ID_OK, "OK is pressed")
    s.equal("the status line", TEXT.Idle, s.status_line())
    s.equal(f"{TEXT.AutoDetect} stays chosen", TEXT.AutoDetect, s.driver.text("selected", MAIN, ID.IDC_PORT_LIST))
    s.equal("Version-up is still enabled", "1", s.version_up_enabled())
    s.end()
    s.report_says(f"COM1 heard {checks.PROBE} alone", "auto_detect_none", checks.heard, checks.PROBE)


def auto_detect_several(s):
    """The adapter on two ports: a box names both and asks for one; neither hears more than
    the probe."""
    if not (s.add_adapter("auto_detect_several-com1", 1) and s.add_adapter("auto_detect_several-com3", 3)):
        return
    s.start("auto_detect_several")
    s.choose_auto_detect()
    s.press_version_up()
    s.equal(f"the box captioned {TEXT.CaptionStatus}", f"{TEXT.AdaptersFound}COM1 COM3{TEXT.PickOnePort}",
            s.box(TEXT.CaptionStatus))
    s.screenshot("auto_detect_several")
    s.answer(TEXT.CaptionStatus, ID_OK, "OK is pressed")
    s.equal(f"{TEXT.AutoDetect} stays chosen", TEXT.AutoDetect, s.driver.text("selected", MAIN, ID.IDC_PORT_LIST))
    s.end()
    for port in ("com1", "com3"):
        s.report_says(f"{port.upper()} heard {checks.PROBE} and AATI2 alone", f"auto_detect_several-{port}",
                      checks.heard, checks.PROBE, "AATI2")


def code_page_1252(s):
    """The texts are Shift-JIS and the program shows them through the wide functions, so they
    read right under an ANSI code page that cannot hold them (1252 under this locale)."""
    if not s.add_adapter("code_page_1252", 3):
        return
    s.launch("code_page_1252", "--allow-stand-in", lang="C.UTF-8")
    s.equal("the status line", TEXT.Idle, s.status_line())
    s.equal("the Version-up button", LABEL.IDC_VERSION_UP, s.driver.text("text", MAIN, ID.IDC_VERSION_UP))
    s.equal("the Cancel button", LABEL.IDC_QUIT, s.driver.text("text", MAIN, ID.IDC_QUIT))
    s.press_version_up()
    s.act("the upload window's text", "wait-text", UPLOAD, ID.IDC_UPLOAD_STATUS, TEXT.Uploading, UPLOAD_LIMIT_S)
    s.equal("the main window's status line", TEXT.Upgrading, s.status_line())
    s.act("Esc is pressed", "escape", UPLOAD)
    s.equal("the abort question", TEXT.AskAbort, s.box(TEXT.CaptionAskAbort, 10))
    s.screenshot("code_page_1252")
    s.act("No is pressed", "answer", TEXT.CaptionAskAbort, ID_NO)
    s.await_completion()
    s.end()
    s.report_says("the conversation kept the adapter's rules", "code_page_1252", checks.conversation_ok)


def second_version_up(s):
    """Version-up again after an abort, on the port the abort left open: the adapter's loader
    is still waiting for the rest of an image and cannot answer the probes at 38400 bps."""
    if not s.add_adapter("second_version_up", 3):
        return
    trace = traced_start(s, "second_version_up")
    s.press_version_up()
    s.act("the upload runs", "wait-bar", UPLOAD, ID.IDC_OVERALL_BAR, 10, UPLOAD_LIMIT_S)
    abort_by_escape(s, "second_version_up-abort")
    closed_unix_ms = int(time.time() * 1000)
    s.act("OK is pressed", "answer", TEXT.CaptionAborted, ID_OK)
    s.act("the message closes", "wait-gone", TEXT.CaptionAborted, 10)
    s.press_version_up()
    s.equal(f"the box captioned {TEXT.CaptionStatus}", TEXT.CheckConnection, s.box(TEXT.CaptionStatus))
    s.screenshot("second_version_up")
    s.answer(TEXT.CaptionStatus, ID_OK, "OK is pressed")
    s.equal("the status line", TEXT.CheckingPower, s.status_line())
    s.equal("Version-up is still enabled", "1", s.version_up_enabled())
    await_port_closed(s, trace, "the command ends, closing the port")
    s.end()
    s.report_says("no line of the aborted upload after its window closed", "second_version_up",
                  checks.no_image_line_after, closed_unix_ms)
    s.report_says(f"the probe came at {checks.PROBE_SPEED} bps", "second_version_up", checks.probe_after_images)
    s.report_says("only the abort and the waiting loader are to blame", "second_version_up", checks.ended_early,
                  "came while the loader awaited", "bytes arrived at a speed the adapter was not at")


# How long the main window has to answer a question for its text. The program's waits
# block for 3.8 s and more at a time (an answered probe, each 4 s wait for an answer) when
# they do not dispatch the window's messages; a thread that dispatches them answers within
# milliseconds, and no stall of a loaded machine comes near 2 s.
ANSWER_LIMIT_MS = 2000


def answers_throughout(s, what, seconds, box):
    """The main window answers every question for its text, asked every 250 ms until a
    window captioned `box` shows ("-": for `seconds`)."""
    status, said = s.driver("answers", MAIN, seconds, box, ANSWER_LIMIT_MS)
    counts = re.fullmatch(r"(\d+) of (\d+)", said.strip())
    s.check(f"the main window answers while {what} ({said.strip()})",
            status == 0 and counts and counts[1] == counts[2] and int(counts[2]) > 0,
            "every question answered")


def traced_start(s, name):
    """The program started with a trace of its own, whose path it returns: the trace tells
    when the command has closed its port."""
    trace = s.out / f"{name}.trace"
    trace.unlink(missing_ok=True)
    s.launch(name, "--allow-stand-in", "--trace", winpath(trace))
    return trace


def await_port_closed(s, trace, what):
    """Until the trace shows the port closed. A command that failed goes on after its last
    box (a last question to the adapter, then the port is closed), and Cancel pressed before
    it has ended is not acted on."""
    s.check(what, file_events.await_text(trace, PORT_CLOSED, 30))


def window_answers(s):
    """While the version-up command waits for the adapter, the main window goes on answering
    the system, as under a modal dialog: through a silent port's probe up to its first box
    and its last question, an answering adapter's probe up to the upload window, and a final
    check that nobody answers. Version-up pressed again and Cancel meanwhile change nothing."""
    if not (s.add_adapter("window_answers-silent", 3, "--no-answer")
            and s.add_adapter("window_answers", 4, "--no-final-check")):
        return
    trace = traced_start(s, "window_answers")
    s.press_version_up()
    s.act("Version-up is pressed again", "click", MAIN, ID.IDC_VERSION_UP)
    s.act("Cancel is pressed", "click", MAIN, ID.IDC_QUIT)
    answers_throughout(s, "a silent port is probed", 30, TEXT.CaptionStatus)
    s.equal(f"the box captioned {TEXT.CaptionStatus}", TEXT.CheckConnection, s.box(TEXT.CaptionStatus))
    s.answer(TEXT.CaptionStatus, ID_OK, "OK is pressed")
    answers_throughout(s, "the silent port is asked once more", 3, "-")
    await_port_closed(s, trace, "the command ends, closing the silent port")
    s.act("COM4 is chosen", "select", MAIN, ID.IDC_PORT_LIST, "COM4")
    s.press_version_up()
    answers_throughout(s, "an answering adapter is probed", 30, UPLOAD)
    s.act("the upload ends", "wait-gone", UPLOAD, UPLOAD_LIMIT_S)
    answers_throughout(s, "the final check goes unanswered", 30, TEXT.CaptionStatus)
    s.equal(f"the box captioned {TEXT.CaptionStatus}", TEXT.VersionUnconfirmed, s.box(TEXT.CaptionStatus))
    s.answer(TEXT.CaptionStatus, ID_OK, "OK is pressed")
    s.end()
    s.report_says("the silent port heard one check and no second", "window_answers-silent", checks.heard,
                  checks.PROBE, "AATI2", "AATI2")
    s.report_says("the adapter holds all six images", "window_answers", checks.all_parts_match)
    s.report_says("the final check was sent", "window_answers", checks.heard_command, checks.FINAL_CHECK)


def holds_stand_ins(folder):
    """True when `folder` holds the stand-in images the test builds carry."""
    for line in STAND_IN_DIGESTS.read_text().split("\n"):
        if not line.strip():
            continue
        digest, name = line.split()
        try:
            if hashlib.sha256((folder / name).read_bytes()).hexdigest() != digest:
                return False
        except OSError:
            return False
    return True


def stand_in_refused(s):
    """Without --allow-stand-in, a build that carries the stand-ins asks before it sends
    anything, No being the default; No leaves the adapter untouched."""
    if not holds_stand_ins(s.machine.firmware):
        log(f"  skip  {s.machine.firmware} holds other images than the stand-ins")
        s.skipped = True
        return
    if not s.add_adapter("stand_in_refused", 3):
        return
    s.launch("stand_in_refused")
    s.press_version_up()
    s.equal(f"the box captioned {TEXT.CaptionStandIn}", TEXT.StandInWarning, s.box(TEXT.CaptionStandIn))
    s.screenshot("stand_in_refused")
    s.act("Enter answers the default", "enter", TEXT.CaptionStandIn)
    s.act("the box closes", "wait-gone", TEXT.CaptionStandIn, 10)
    s.equal("the status line is kept", TEXT.Idle, s.status_line())
    s.equal("Version-up is still enabled", "1", s.version_up_enabled())
    s.end()
    s.report_says("the adapter heard nothing", "stand_in_refused", checks.nothing_heard)


# Longest first (as measured on the x86_64 twin), so that cases side by side end close
# together.
SCENARIOS = {scenario.__name__: scenario for scenario in [
    firmware_scenarios.trace_replay, auto_detect, firmware_scenarios.firmware_beside_exe,
    firmware_scenarios.firmware_dropped_folder, port_above_nine, port_chosen,
    firmware_scenarios.firmware_japanese_folder, window_answers, code_page_1252, auto_close, happy_path,
    second_version_up, escape_abort, firmware_scenarios.firmware_bad_folders, paced_escape_abort,
    auto_detect_none, auto_detect_several, wrong_model, firmware_scenarios.trace_not_writable,
    stand_in_refused]}


def run_scenario(machine, name):
    """'passed', 'failed' or 'skipped'. Wine's own failure to start the program before its
    first window starts the scenario once more; the program's own failures do not."""
    started = time.monotonic()
    for attempt in (1, 2):
        log(f"scenario: {name}")
        s = Scenario(machine, name)
        try:
            SCENARIOS[name](s)
            break
        except LoaderFailed as said:
            if attempt == 2:
                s.fail("the main window opens", f"Wine failed before it ({said})")
            else:
                log(f"  note  Wine failed before the program's first window ({said}): {name} starts once more")
        except Exception:
            # A fault of the scenario itself (a name missing from the resources, say) fails
            # it, and the scenarios after it still run.
            s.fail("the scenario runs to its end", traceback.format_exc())
            break
        finally:
            s.abandon()
    log(f"  time  {time.monotonic() - started:.1f} s")
    if s.failed:
        return "failed"
    return "skipped" if s.skipped else "passed"


def prefix_folder(args):
    """The prefix named, else the one of this case's CTest resource, else a default one."""
    if args.prefix:
        return pathlib.Path(args.prefix)
    allocated = os.environ.get("CTEST_RESOURCE_GROUP_0_WINEPREFIXES", "")
    ids = re.findall(r"id:([A-Za-z0-9_]+)", allocated)
    if args.prefixes:
        return pathlib.Path(args.prefixes) / (ids[0] if ids else "default")
    return pathlib.Path(args.out) / "wineprefix"


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description="The Windows program's scenarios under Wine.")
    parser.add_argument("--list", action="store_true", help="print the scenarios' names and end")
    parser.add_argument("--exe-dir", help="the build folder with kt90rx-downloader.exe and the driver")
    parser.add_argument("--sim", help="the native kt90rx-sim")
    parser.add_argument("--firmware", help="the images the program embeds")
    parser.add_argument("--out", help="the folder for reports, logs and screenshots")
    parser.add_argument("--prefix", help="the Wine prefix to use (made when missing)")
    parser.add_argument("--prefixes", help="the folder of the prefixes of CTest's resources")
    parser.add_argument("--dpi", type=int, default=96, help="the prefix's DPI")
    parser.add_argument("scenarios", nargs="*", metavar="SCENARIO")
    args = parser.parse_args(argv)
    if args.list:
        return args
    for needed in ("exe_dir", "sim", "firmware", "out"):
        if not getattr(args, needed):
            parser.error(f"--{needed.replace('_', '-')} is needed")
    unknown = [name for name in args.scenarios if name not in SCENARIOS]
    if unknown or not args.scenarios:
        parser.error(f"no scenario {' '.join(unknown)}" if unknown else "name at least one scenario")
    return args


def machine_ready(args):
    """What is missing for the scenarios, or None."""
    for path in (pathlib.Path(args.exe_dir) / "kt90rx-downloader.exe",
                 pathlib.Path(args.exe_dir) / "kt90rx-wine-driver.exe", pathlib.Path(args.sim)):
        if not path.exists():
            return f"missing {path}"
    locales = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower().split()
    if "ja_jp.utf8" not in locales:
        return "the locale ja_JP.UTF-8 is not generated"
    return None


def without_address_randomisation():
    """Every Wine process runs without address space randomisation: with it, Wine's loader
    now and then finds its fixed addresses taken and fails before the program starts
    ("failed to map the shared user data"). The setting passes to every process started
    from here."""
    if os.environ.get("KT90_WINE_NO_ASLR"):
        return
    os.environ["KT90_WINE_NO_ASLR"] = "1"
    os.execvp("setarch", ["setarch", os.uname().machine, "-R", sys.executable, *sys.argv])


def main(argv):
    args = parse_arguments(argv)
    if args.list:
        print("\n".join(SCENARIOS))
        return 0
    missing = machine_ready(args)
    if missing:
        print(f"{sys.argv[0]}: {missing}", file=sys.stderr)
        return 2
    without_address_randomisation()
    machine = Machine(args.exe_dir, args.sim, args.firmware, args.out, prefix_folder(args), args.dpi)
    # A CTest time-out or Ctrl-C still takes every process of the run down.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(130))
    try:
        machine.setup()
        verdicts = [run_scenario(machine, name) for name in args.scenarios]
    except SetupFailed as why:
        print(f"{sys.argv[0]}: {why}", file=sys.stderr)
        return 2
    finally:
        machine.teardown()
    log(" ".join(f"{name} {verdict}" for name, verdict in zip(args.scenarios, verdicts)))
    if "failed" in verdicts:
        return 1
    return SKIPPED if all(v == "skipped" for v in verdicts) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
