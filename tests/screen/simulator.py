"""A fast kt90rx-sim of its own for a screen case: its pseudo-terminal, what it said on
standard error, and its report once stopped."""

import json
import os
import select
import shutil
import subprocess
import tempfile


class Simulator:
    def __init__(self, sim, firmware_dir, options):
        self.folder = tempfile.mkdtemp(prefix="kt90-screen-")
        self.report_path = os.path.join(self.folder, "report.json")
        command = [sim, "--fast", "--report", self.report_path,
                   "--expect-dir", firmware_dir, "--timeout", "300", *options]
        self.complaints = open(os.path.join(self.folder, "stderr"), "w+")
        # A session of its own, as the program's: the kernel shares the cores out between
        # sessions first, so in the case's session it would get a sliver of a core.
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE,
                                        stderr=self.complaints, start_new_session=True)
        # The one line it writes on standard output names its terminal, once it has read
        # the images; it ends the output at once when the simulator fails.
        named = select.select([self.process.stdout], [], [], 30)[0]
        self.slave = self.process.stdout.readline().decode().strip() if named else ""
        self.process.stdout.close()
        if not self.slave:
            raise AssertionError("the simulator gave no terminal")

    def said(self):
        self.complaints.seek(0)
        return self.complaints.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait()
        with open(self.report_path) as f:
            return json.load(f)

    def remove(self):
        self.complaints.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def program_env():
    """The program's environment on the case's terminal: an unpaced wire for the fast
    simulator, and a sanitizer's report that cannot pass for a stop's exit status 1."""
    asan = os.environ.get("ASAN_OPTIONS", "")
    return dict(os.environ, KT90_WIRE_PACING="off", TERM="xterm",
                ASAN_OPTIONS=asan + ":exitcode=86")
