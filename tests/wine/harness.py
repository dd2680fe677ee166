"""The machine a scenario of the Windows program runs on: a display of its own, a Wine
prefix, the driver that steers the program's windows (tests/wine/driver.cpp), the adapter
simulators on pseudo-terminals mapped as COM ports, and the program itself.

A Machine is set up once per run of scenarios.py and taken down at its end, Wine's server
with it, so that no process the run started outlives it. A Scenario holds what one
scenario started and collects its checks: every failed check is printed with what was
expected and what was seen, and the scenario goes on unless going on is meaningless.
"""

import json
import os
import pathlib
import queue
import re
import select
import shutil
import signal
import subprocess
import threading
import time

import prefix
import program_texts

TEXT, ID, CAPTION, LABEL, IMAGE_FAULT = program_texts.load()
MAIN = CAPTION.IDD_MAIN
UPLOAD = CAPTION.IDD_UPLOAD
# The message boxes' buttons, as Windows numbers them.
ID_OK, ID_YES, ID_NO = 1, 6, 7

UPLOAD_LIMIT_S = 180
# How long a program just started may take before its window answers messages.
WINDOW_ANSWER_LIMIT_S = 30
# A program that has not ended this long after Cancel was still running a command then.
QUIT_AGAIN_S = 5
# Longer than any wait a driver command is given.
DRIVER_ANSWER_LIMIT_S = UPLOAD_LIMIT_S + 60
PORT_COUNT = 99
# Wine's own failure to start a program, as its loader reports it before any window.
LOADER_FAILURES = re.compile(r"shared user data|c0000018|could not load ntdll|wine: failed to|preloader")


class LoaderFailed(Exception):
    """Wine failed before the program's first window: the scenario is started once more."""


class SetupFailed(Exception):
    """The machine could not be made ready; nothing of the program was tried."""


def log(line):
    print(line, flush=True)


def winpath(path):
    """The Windows form of a path of this machine (Wine maps / as drive Z:)."""
    return "Z:" + str(path).replace("/", "\\")


def pe_machine(exe):
    data = pathlib.Path(exe).read_bytes()[:4096]
    offset = int.from_bytes(data[60:64], "little")
    return int.from_bytes(data[offset + 4:offset + 6], "little")


def choose_wine(exe):
    """(wine, wineserver): the i686 product needs a kernel that runs 32-bit code; the
    x86_64 build of the same sources runs on wine64."""
    wine = "wine"
    if pe_machine(exe) == 0x8664 and os.access("/usr/lib/wine/wine64", os.X_OK):
        wine = "/usr/lib/wine/wine64"
    wineserver = "/usr/lib/wine/wineserver" if os.access("/usr/lib/wine/wineserver", os.X_OK) else "wineserver"
    return wine, wineserver


class Driver:
    """One driver for the whole run, steered through pipes: a Wine process costs a tenth
    of a second to start here and seconds in the QEMU guest. Its answers are read by a
    thread, so that a driver that stopped answering fails the call after the time limit
    (a helper Wine started from it, the desktop's explorer.exe, may hold its output open)."""

    def __init__(self, machine):
        self.process = machine.spawn([machine.wine, str(machine.driver_exe), "serve"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=open(machine.out / "driver.err", "ab"))
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line)
        self.lines.put(None)

    def __call__(self, *words):
        """(status, printed): the command's exit status and what it printed."""
        request = "\t".join(str(w) for w in words) + "\n"
        try:
            self.process.stdin.write(request.encode("utf-8"))
            self.process.stdin.flush()
        except (BrokenPipeError, OSError):
            return 1, "the driver has ended"
        printed = []
        deadline = time.monotonic() + DRIVER_ANSWER_LIMIT_S
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                line = None
            if line is None:
                return 1, "the driver did not answer"
            if line.startswith(b"\x1e"):
                return int(line[1:].strip() or b"1"), "\n".join(printed)
            printed.append(line.rstrip(b"\n").decode("utf-8", "replace"))

    def text(self, *words):
        """What the command printed, whether or not it succeeded."""
        return self(*words)[1]

    def close(self):
        try:
            self.process.stdin.close()
        except OSError:
            pass


class Machine:
    """The display, the Wine prefix, Wine's server and the driver for one run."""

    def __init__(self, exe_dir, sim, firmware, out, prefix_folder, dpi):
        # Wine takes only an absolute prefix, and the program is given Windows forms of
        # these paths.
        exe_dir = pathlib.Path(exe_dir).resolve()
        self.program = exe_dir / "kt90rx-downloader.exe"
        self.driver_exe = exe_dir / "kt90rx-wine-driver.exe"
        self.sim = pathlib.Path(sim).resolve()
        self.firmware = pathlib.Path(firmware).resolve()
        self.out = pathlib.Path(out).resolve()
        self.prefix = pathlib.Path(prefix_folder).resolve()
        self.dpi = dpi
        self.wine, self.wineserver = choose_wine(self.program)
        self.processes = []
        self.env = dict(os.environ)
        self.driver = None
        self._lock = None
        self._display_fd = None
        self._server_started = False

    def spawn(self, argv, env=None, **streams):
        streams.setdefault("stdin", subprocess.DEVNULL)
        process = subprocess.Popen(argv, env=env or self.env, **streams)
        self.processes.append(process)
        return process

    def setup(self):
        started = time.monotonic()
        self.out.mkdir(parents=True, exist_ok=True)
        self._lock = prefix.hold(self.prefix)
        self._start_display()
        self._ready_prefix()
        self.driver = Driver(self)
        log(f"display and Wine prefix: {time.monotonic() - started:.1f} s")

    def _start_display(self):
        """Xvfb takes a display number no other server holds and says which once it
        listens, so that runs side by side never race for one. In a QEMU guest on a busy
        machine it can take well over 10 s to start. It says the number again each time
        its last client leaves and it starts afresh, and ends when it cannot, so the pipe
        stays open for the whole run."""
        read_end, write_end = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                   stdout=open(self.out / "xvfb.log", "wb"), stderr=subprocess.STDOUT, pass_fds=[write_end])
        os.close(write_end)
        self._display_fd = read_end
        ready, _, _ = select.select([read_end], [], [], 60)
        number = os.read(read_end, 64).decode().strip() if ready else ""
        if not number.isdigit():
            raise SetupFailed("Xvfb did not start (see xvfb.log)")
        self.env["DISPLAY"] = ":" + number

    def _ready_prefix(self):
        # Wine's own errors stay on, into the logs: they explain a program that did not start.
        self.env.update(WINEPREFIX=str(self.prefix), WINEARCH="win64", WINEDEBUG="-all,err+all",
                        LANG="ja_JP.UTF-8", WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env.pop("LC_ALL", None)
        setup_log = open(self.out / "wineboot.log", "ab")
        if not prefix.is_current(self.prefix, prefix.recipe(self.wine, self.dpi)):
            log(f"making the Wine prefix {self.prefix}")
            if not prefix.make(self.prefix, self.wine, self.wineserver, self.env, self.dpi, setup_log):
                raise SetupFailed("no Wine prefix (see wineboot.log)")
        # The mount manager redoes its links at every server start: one server for the
        # run, which ends by itself a minute after its last client should the run be
        # killed, and a first program that waits for the mount manager, before the links
        # go down.
        self._server_started = True
        subprocess.run([self.wineserver, "-p60"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=setup_log, stderr=subprocess.STDOUT)
        subprocess.run([self.wine, "cmd", "/c", "exit"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=setup_log, stderr=subprocess.STDOUT)
        (self.out / "absent").mkdir(exist_ok=True)
        for port in range(1, PORT_COUNT + 1):
            self.unmap_port(port)

    def map_port(self, port, target):
        link = self.prefix / "dosdevices" / f"com{port}"
        temporary = link.with_name(link.name + ".new")
        temporary.unlink(missing_ok=True)
        temporary.symlink_to(target)
        temporary.replace(link)

    def unmap_port(self, port):
        """A link to an empty folder does not open, so the port is absent for the program."""
        self.map_port(port, self.out / "absent")

    def screenshot(self, name):
        subprocess.run(["import", "-display", self.env["DISPLAY"], "-window", "root",
                        str(self.out / f"{name}.png")], stdin=subprocess.DEVNULL)

    def crop(self, shot, geometry, name):
        return subprocess.run(["convert", str(self.out / f"{shot}.png"), "-crop", geometry, "+repage",
                               str(self.out / f"{name}.png")], stdin=subprocess.DEVNULL).returncode == 0

    def teardown(self):
        """Every process the run started ends, Wine's with its server."""
        if self.driver:
            self.driver.close()
        if self._server_started:
            subprocess.run([self.wineserver, "-k"], env=self.env, stderr=subprocess.DEVNULL)
            subprocess.run([self.wineserver, "-w"], env=self.env, stderr=subprocess.DEVNULL)
        for process in self.processes:
            if process.poll() is None:
                process.terminate()
        for process in self.processes:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if self._display_fd is not None:
            os.close(self._display_fd)


class Scenario:
    """One scenario's processes and its checks."""

    def __init__(self, machine, name):
        self.machine = machine
        self.name = name
        self.out = machine.out
        self.driver = machine.driver
        self.failed = False
        self.skipped = False
        self.sims = []
        self.ports = []
        self.settings_found = []
        self.program = None
        self.program_path = machine.program

    # --- checks -------------------------------------------------------------------

    def ok(self, what):
        log(f"  ok    {what}")

    def fail(self, what, said=""):
        log(f"  FAIL  {what}{': ' + said if said else ''}")
        self.failed = True

    def check(self, what, passed, said=""):
        """`passed` true or a failure's account in `said`."""
        if passed:
            self.ok(what)
        else:
            self.fail(what, said)
        return bool(passed)

    def equal(self, what, expected, seen):
        return self.check(what, expected == seen, f"expected [{expected}], saw [{seen}]")

    def act(self, what, *words):
        """A driver command that must succeed."""
        status, printed = self.driver(*words)
        return self.check(what, status == 0, printed)

    def report(self, name):
        """The simulator `name`'s report, or None (a failed check) when it left none."""
        path = self.out / f"{name}.json"
        try:
            return json.loads(path.read_text(encoding="utf-8"))
        except (OSError, ValueError) as error:
            self.fail(f"{name}'s report", f"{path} could not be read: {error}")
            return None

    def report_says(self, what, name, judge, *args):
        """`judge(report, *args)` over simulator `name`'s report: None when it holds, else
        what it found instead."""
        report = self.report(name)
        if report is not None:
            said = judge(report, *args)
            self.check(what, said is None, said or "")

    def trace_says(self, what, trace, pattern):
        """A line of the trace file matches the regular expression `pattern`."""
        try:
            text = trace.read_text(encoding="utf-8", errors="replace")
        except OSError as error:
            return self.fail(what, f"{trace} could not be read: {error}")
        self.check(what, re.search(pattern, text, re.MULTILINE),
                   f"expected a line matching [{pattern}] in {trace}, saw none")

    # --- the simulators ---------------------------------------------------------------

    def add_adapter(self, name, port, *options, paced=False):
        """A simulator serving COM<port>, its report in OUT/name.json; taking bytes at the
        true line rate when `paced`. False (a failed check) when it did not start."""
        slave = self.out / f"{name}.slave"
        for stale in (slave, self.out / f"{name}.json"):
            stale.unlink(missing_ok=True)
        argv = [str(self.machine.sim), "--timeout", "600",
                "--report", str(self.out / f"{name}.json"), "--expect-dir", str(self.machine.firmware),
                *options, *([] if paced else ["--fast"])]
        sim = self.machine.spawn(argv, stdout=subprocess.PIPE, stderr=open(self.out / f"{name}.sim.log", "wb"))
        self.sims.append(sim)
        # The one line it writes on standard output names its terminal, once it has read the
        # images; it ends the output at once when the simulator fails.
        named = select.select([sim.stdout], [], [], 10)[0]
        path = sim.stdout.readline().decode().strip() if named else ""
        sim.stdout.close()
        if not path:
            return self.check(f"the simulator {name} starts", False, "it named no pseudo-terminal")
        slave.write_text(path + "\n")
        self.machine.map_port(port, path)
        self.ports.append(port)
        return True

    def stop_adapters(self):
        """The simulators write their reports as they end; the ports go away."""
        for sim in self.sims:
            if sim.poll() is None:
                sim.send_signal(signal.SIGTERM)
        for sim in self.sims:
            try:
                sim.wait(timeout=30)
            except subprocess.TimeoutExpired:
                sim.kill()
                sim.wait()
        for port in self.ports:
            self.machine.unmap_port(port)
        self.sims, self.ports = [], []

    def slave(self, name):
        return (self.out / f"{name}.slave").read_text().strip()

    # --- the program ------------------------------------------------------------------

    def run_program(self, name, *args, lang=None):
        """The program started with `args` alone, its output in OUT/name.program.log."""
        env = dict(self.machine.env)
        if lang:
            env["LANG"] = lang
        self.program_log = self.out / f"{name}.program.log"
        self.program = self.machine.spawn([self.machine.wine, str(self.program_path), *args], env=env,
                                          stdout=open(self.program_log, "wb"), stderr=subprocess.STDOUT)
        return self.program

    def launch(self, name, *args, lang=None):
        """The program with `args`, and its main window open."""
        self.run_program(name, *args, lang=lang)
        status, _ = self.driver("wait-window", MAIN, 30)
        if status != 0:
            said = [line for line in self.program_log.read_text(errors="replace").splitlines()
                    if LOADER_FAILURES.search(line)]
            if said:
                raise LoaderFailed(said[0])
        self.act("the main window opens", "wait-window", MAIN, 1)
        # Under an emulated CPU the program's window thread can stay busy for seconds after
        # its window shows, longer than the driver waits for an answer; what the window
        # holds is read once it answers, as a person reads it once it is drawn.
        self.check("the main window answers",
                   self.driver("await-answer", MAIN, WINDOW_ANSWER_LIMIT_S)[0] == 0,
                   f"no answer in {WINDOW_ANSWER_LIMIT_S} s")

    def start(self, name):
        """The program as most scenarios run it, consenting to the stand-in images the test
        builds carry."""
        self.launch(name, "--allow-stand-in")

    def program_ends(self, seconds):
        """The program's exit status once it has ended, None when it did not in time."""
        try:
            return self.program.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    def quit(self):
        """Cancel ends the program, with exit status 0. Cancel is not acted on while the
        version-up command runs, and a command that failed goes on closing its port after
        its last box: a Cancel that came first is pressed again, as a person would."""
        self.act("Cancel is pressed", "click", MAIN, ID.IDC_QUIT)
        status = self.program_ends(QUIT_AGAIN_S)
        if status is None:
            self.act("Cancel is pressed again", "click", MAIN, ID.IDC_QUIT)
            status = self.program_ends(30)
        if status is None:
            self.fail("the program did not end")
            self.program.kill()
            self.program.wait()
        else:
            self.equal("exit status", 0, status)

    def end(self):
        """The program is quit, the port settings checked, the simulators' reports written."""
        self.quit()
        self.settings_kept()
        self.stop_adapters()

    def abandon(self):
        """What the scenario started ends without checks: after Wine failed to start the
        program, or a scenario that stopped early."""
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        self.stop_adapters()

    # --- the port's settings ------------------------------------------------------------

    def unusual_settings(self, name):
        """The port of simulator `name` set to what the program would never choose; once the
        program has ended, settings_kept checks that it put them back. Wine keeps a COM
        port's DCB in the terminal's settings: speed, data bits, parity, stop bits. A
        pseudo-terminal holds 8 data bits and no parity whatever it is told, so the speed and
        the stop bits are what can be set apart from the program's 38400 and 115200 bps."""
        slave = self.slave(name)
        done = subprocess.run(["stty", "-F", slave, "1200", "cstopb"]).returncode == 0
        self.check(f"{slave} is set to 1200 bps, two stop bits", done)
        if done:
            self.settings_found.append((slave, line_settings(slave)))

    def settings_kept(self):
        for slave, found in self.settings_found:
            self.equal(f"{slave}'s speed, data bits, parity and stop bits are as found",
                       found, line_settings(slave))
        self.settings_found = []

    # --- the windows --------------------------------------------------------------------

    def press_version_up(self):
        self.act("Version-up is pressed", "click", MAIN, ID.IDC_VERSION_UP)

    def port_entries(self):
        """The port list's entries on one line."""
        return " ".join(self.driver.text("list", MAIN, ID.IDC_PORT_LIST).split("\n"))

    def choose_auto_detect(self):
        self.act(f"{TEXT.AutoDetect} is chosen", "select", MAIN, ID.IDC_PORT_LIST, TEXT.AutoDetect)

    def await_completion(self, seconds=UPLOAD_LIMIT_S):
        self.act("the completion text shows", "wait-text", MAIN, ID.IDC_STATUS, TEXT.Completed, seconds)

    def status_line(self):
        return self.driver.text("text", MAIN, ID.IDC_STATUS)

    def version_up_enabled(self):
        return self.driver.text("enabled", MAIN, ID.IDC_VERSION_UP)

    def box(self, caption, seconds=30):
        """The text of the box captioned `caption` once it shows."""
        return self.driver.text("wait-box", caption, seconds)

    def answer(self, caption, button, what):
        self.act(what, "answer", caption, button)
        self.act("the box closes", "wait-gone", caption, 10)

    def screenshot(self, name):
        self.machine.screenshot(name)

    def window_picture(self, shot, caption, name):
        """The window alone, cut from screenshot `shot`, for the README."""
        status, geometry = self.driver("rect", caption)
        return status == 0 and self.machine.crop(shot, geometry, name)


def line_settings(slave):
    """The speed, data bits, parity and stop bits of a terminal, as stty shows them."""
    speed = subprocess.run(["stty", "-F", slave, "speed"], capture_output=True, text=True).stdout.strip()
    flags = subprocess.run(["stty", "-F", slave, "-a"], capture_output=True, text=True).stdout.split()
    return " ".join([speed] + [f for f in flags if re.fullmatch(r"cs[5-8]|-?parenb|-?cstopb", f)])


def clear_folder(folder):
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
