"""The Linux program on a pseudo-terminal of its own, its output rendered by a terminal
emulator (pyte): a test judges what a person sees, not the bytes written, because a text
stream still holds a line that a later escape sequence erased from the screen."""

import errno
import fcntl
import os
import pty
import re
import select
import struct
import termios
import time

import pyte

COLUMNS, LINES = 100, 30
# How long a wait for a screen state may take before the case fails: a bound no load
# reaches, since what is judged is the state, not how soon it came.
WAIT_LIMIT_S = 240

# The moments at which the screen is looked at: before every escape sequence and after
# every line feed, so that a line drawn and erased within one write is still seen.
MOMENTS = re.compile(rb"(?=\x1b)|(?<=\n)")


class ScreenError(AssertionError):
    pass


class TerminalScreen:
    """Runs argv on a terminal of COLUMNS x LINES; every moment's screen is handed to
    `watch` (a function of the lines), which raises to fail the case."""

    def __init__(self, argv, env, watch):
        self.screen = pyte.Screen(COLUMNS, LINES)
        self.stream = pyte.ByteStream(self.screen)
        self.watch = watch
        self.texts = [""] * LINES
        self.ended = False
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", LINES, COLUMNS, 0, 0))

    def lines(self):
        return list(self.texts)

    # Only the lines the last piece touched are read again: reading all 30 at every moment
    # would cost a whole run minutes of a core.
    def _render_touched(self):
        for y in self.screen.dirty:
            line = self.screen.buffer[y]
            self.texts[y] = "".join(line[x].data for x in range(COLUMNS)).rstrip()
        self.screen.dirty.clear()

    def dump(self):
        return "\n".join("|" + line for line in self.lines())

    def _feed(self, chunk):
        for piece in MOMENTS.split(chunk):
            if not piece:
                continue
            self.stream.feed(piece)
            if self.screen.dirty:
                self._render_touched()
                self.watch(self.texts)

    def _read_once(self, wait_s):
        if self.ended:
            return
        ready, _, _ = select.select([self.fd], [], [], wait_s)
        if not ready:
            return
        try:
            chunk = os.read(self.fd, 65536)
        except OSError as error:
            if error.errno != errno.EIO:
                raise
            chunk = b""
        if chunk:
            self._feed(chunk)
        else:
            self.ended = True

    def wait_for(self, condition, what):
        """Reads on until condition(lines) holds; fails when the program ends first or
        the wait runs past WAIT_LIMIT_S."""
        until = time.monotonic() + WAIT_LIMIT_S
        while not condition(self.lines()):
            if self.ended:
                raise ScreenError(f"the program ended before this was on the screen: {what}\n"
                                  + self.dump())
            if time.monotonic() > until:
                raise ScreenError(f"not on the screen within {WAIT_LIMIT_S} s: {what}\n"
                                  + self.dump())
            self._read_once(0.1)

    def read_for(self, seconds):
        """Reads on for `seconds`, or to the program's end: a chance for the program to
        draw what it should not."""
        until = time.monotonic() + seconds
        while time.monotonic() < until and not self.ended:
            self._read_once(0.05)

    def type(self, keys):
        os.write(self.fd, keys)

    def finish(self):
        """Reads to the program's end and returns its exit status."""
        self.wait_for(lambda lines: self.ended, "the program's end")
        _, status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        return os.waitstatus_to_exitcode(status)

    def stop(self):
        if not self.ended:
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
