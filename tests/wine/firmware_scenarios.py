"""Scenarios of the Windows program with the vendor's files read at run time, and with
--trace.

The folder sets are a second valid image set made by the stand-in generator with another
seed: not the stand-ins the program carries, so it must flash them without the stand-in
box (the program is started without --allow-stand-in, and a box would hold the command
before it sends anything), and the simulator compares each part with them.
"""

import pathlib
import shutil
import subprocess
import sys

import checks
from harness import (ID_OK, IMAGE_FAULT, MAIN, TEXT, clear_folder, log, winpath)

REPO = pathlib.Path(__file__).resolve().parents[2]
STANDIN_GENERATOR = REPO / "tools/make_standin_firmware.py"
SECOND_SEED = "0x13579BDF"
IMAGE_NAMES = ["UDATA9", "UDATAA", "UDATAB", "UDATAC", "UDATAD", "UDATAE"]
# The largest file the program reads as an image.
FILE_LIMIT = 1024 * 1024


def second_set(s):
    """The second set, made once per output folder."""
    folder = s.out / "second-set"
    if not (folder / "UDATAE.hex").is_file():
        subprocess.run([sys.executable, str(STANDIN_GENERATOR), "--seed", SECOND_SEED, str(folder)],
                       check=True, stdout=subprocess.DEVNULL)
    return folder


def mixed_case(name):
    return "".join(c.lower() if i % 2 else c for i, c in enumerate(name))


def copy_set(s, folder, mixed=False):
    """The second set into `folder`, its names as made or in mixed case."""
    source = second_set(s)
    clear_folder(folder)
    for name in IMAGE_NAMES:
        target = mixed_case(name + ".HEX") if mixed else name + ".hex"
        shutil.copy(source / f"{name}.hex", folder / target)


def flash_folder(s, name, folder, *args):
    """The program names `folder` in a box at start, flashes its set without asking about
    stand-ins, and the adapter holds that set."""
    if not s.add_adapter(name, 3, "--expect-final-check", "--expect-dir", str(second_set(s))):
        return
    s.launch(name, *args)
    s.equal("the box naming the folder", f"{TEXT.FirmwareFolderInUse}\r\n\r\n{winpath(folder)}",
            s.box(TEXT.CaptionFirmwareFolder))
    s.screenshot(name)
    s.answer(TEXT.CaptionFirmwareFolder, ID_OK, "OK is pressed")
    s.press_version_up()
    s.await_completion()
    s.end()
    s.report_says("the adapter holds the folder's six images", name, checks.all_parts_match)
    s.report_says("the conversation kept the adapter's rules", name, checks.conversation_ok)


def firmware_beside_exe(s):
    """The six files beside the program itself, names in mixed case, no argument."""
    folder = s.out / "beside-exe"
    copy_set(s, folder, mixed=True)
    shutil.copy(s.machine.program, folder)
    s.program_path = folder / s.machine.program.name
    flash_folder(s, "firmware_beside_exe", folder)


def firmware_dropped_folder(s):
    """A folder dropped on the program's icon: Explorer gives its path as the only argument."""
    folder = s.out / "dropped folder"
    copy_set(s, folder)
    flash_folder(s, "firmware_dropped_folder", folder, winpath(folder))


def firmware_japanese_folder(s):
    """--firmware on a folder whose names are Japanese, as under a Japanese user's desktop."""
    folder = s.out / "デスクトップ" / "ファームウェア"
    copy_set(s, folder)
    flash_folder(s, "firmware_japanese_folder", folder, "--firmware", winpath(folder))


def break_missing(folder):
    (folder / "UDATAC.hex").unlink()


def break_checksum(folder):
    path = folder / "UDATAB.hex"
    lines = path.read_bytes().split(b"\r\n")
    at = len(lines[16]) - 2
    lines[16] = lines[16][:at] + b"%02X" % ((int(lines[16][at:], 16) + 1) % 256)
    path.write_bytes(b"\r\n".join(lines))


def break_line_ends(folder):
    path = folder / "UDATAD.hex"
    path.write_bytes(path.read_bytes().replace(b"\r\n", b"\n"))


def break_oversized(folder):
    with open(folder / "UDATAE.hex", "r+b") as file:
        file.truncate(FILE_LIMIT + 1)


# Faults a bad folder may have: what breaks it, the file and line the box names, and the
# reason it gives.
BAD_FOLDERS = [
    ("missing", break_missing, "UDATAC.hex", None, TEXT.FileMissing),
    ("checksum", break_checksum, "UDATAB.hex", 17, IMAGE_FAULT["checksum does not match"]),
    ("line_ends", break_line_ends, "UDATAD.hex", 1, IMAGE_FAULT["line not ended by CR LF"]),
    ("oversized", break_oversized, "UDATAE.hex", None, f"{TEXT.FileTooLarge}（{FILE_LIMIT}{TEXT.BytesAtMost}）"),
]


def refusal(folder, file, line, reason):
    """The box that refuses a bad folder, as the program words it."""
    text = f"{TEXT.FirmwareFolderRefused}\r\n\r\n{TEXT.FaultFolder}{winpath(folder)}\r\n{TEXT.FaultFile}{file}\r\n"
    if line is not None:
        text += f"{TEXT.FaultLineNumber}{line}\r\n"
    return text + f"{TEXT.FaultReason}{reason}\r\n\r\n{TEXT.NothingSent}"


def firmware_bad_folders(s):
    """A bad set is refused at start in one box naming the file, its line and the reason,
    never replaced by the built-in set: Version-up shows the box again and sends nothing.
    The program has the stand-ins' consent, so that a fall-back to its own set would be
    heard."""
    for fault, spoil, file, line, reason in BAD_FOLDERS:
        log(f" case: {fault}")
        name = f"firmware_bad_{fault}"
        folder = s.out / f"bad-{fault}"
        copy_set(s, folder)
        spoil(folder)
        expected = refusal(folder, file, line, reason)
        if not s.add_adapter(name, 3):
            continue
        s.launch(name, "--allow-stand-in", "--firmware", winpath(folder))
        s.equal("the box at start", expected, s.box(TEXT.CaptionFirmwareFault))
        s.screenshot(name)
        s.answer(TEXT.CaptionFirmwareFault, ID_OK, "OK is pressed")
        s.press_version_up()
        s.equal("Version-up shows the box again", expected, s.box(TEXT.CaptionFirmwareFault))
        s.answer(TEXT.CaptionFirmwareFault, ID_OK, "OK is pressed")
        s.equal("the status line is kept", TEXT.Idle, s.status_line())
        s.end()
        s.report_says("the adapter heard nothing", name, checks.nothing_heard)


def trace_replay(s):
    """A traced run, then the adapter of its trace replayed to the program run again: the
    same end, and the replay finds no departure. The trace replaces a plain file already
    there, under a Japanese name."""
    trace = s.out / "更新の記録 windows.trace"
    trace.write_text("an old file of the user\n")
    if not s.add_adapter("trace_replay", 3, "--expect-final-check"):
        return
    s.launch("trace_replay", "--allow-stand-in", "--trace", winpath(trace))
    s.press_version_up()
    s.await_completion()
    s.end()
    s.report_says("the traced run completed", "trace_replay", checks.all_parts_match)
    s.trace_says("the trace starts with its heading", trace, r"\A# kt90rx-downloader trace")
    s.check("the old content is gone", "an old file" not in trace.read_text(errors="replace"))
    s.trace_says("the trace holds the speed switch", trace, r"^ *[0-9]+ speed 115200$")
    s.trace_says("the trace holds the completion", trace, " status " + TEXT.Completed)
    s.trace_says("the trace ends with the outcome and exit", trace,
                 r"^ *[0-9]+ outcome version-up completed\n *[0-9]+ exit 0\n?\Z")
    if not s.add_adapter("trace_replay-replay", 3, "--replay", str(trace)):
        return
    s.start("trace_replay-again")
    s.press_version_up()
    s.await_completion()
    s.end()
    s.report_says("the replay found the program as traced", "trace_replay-replay", checks.conversation_ok)


# Traces that cannot be written: in a folder that is not there, and a folder itself.
TRACE_FAULTS = ["no-such-folder/run.trace", "a-folder"]


def trace_not_writable(s):
    """A trace that cannot be written: a box, exit status 2, and no port touched (the port
    list opens each port, so it must not be filled either)."""
    (s.out / "a-folder").mkdir(exist_ok=True)
    for target in TRACE_FAULTS:
        log(f" case: {target}")
        if not s.add_adapter("trace_not_writable", 3):
            continue
        s.run_program("trace_not_writable", "--allow-stand-in", "--trace", winpath(s.out / target))
        said = s.box(TEXT.CaptionTrace)
        s.check("the box says so", said.startswith(TEXT.TraceNotCreated + "\r\n\r\n"),
                f"expected [{TEXT.TraceNotCreated}] and a blank line first, saw [{said}]")
        status, _ = s.driver("wait-window", MAIN, 0)
        s.check("the main window did not open", status != 0)
        s.act("OK is pressed", "answer", TEXT.CaptionTrace, ID_OK)
        s.equal("exit status", 2, s.program_ends(30))
        s.stop_adapters()
        s.report_says("the adapter heard nothing", "trace_not_writable", checks.nothing_heard)
