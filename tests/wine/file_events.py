"""Waiting for a file that another process writes to hold a text, on the file system's
events (inotify, through libc) rather than by reading it over and over."""

import ctypes
import os
import select
import time

_LIBC = ctypes.CDLL(None, use_errno=True)
# <sys/inotify.h>: a file in the folder written, closed after writing, moved in or made.
_IN_MODIFY, _IN_CLOSE_WRITE, _IN_MOVED_TO, _IN_CREATE = 0x2, 0x8, 0x80, 0x100


def _holds(path, pattern):
    try:
        return pattern.search(path.read_text(errors="replace")) is not None
    except FileNotFoundError:
        return False


def await_text(path, pattern, seconds):
    """True once the file `path` (a pathlib.Path, made later or already there) holds a
    match of the compiled `pattern`; False when `seconds` pass first. The watch is on the
    file's folder, so that the file's making is seen too."""
    fd = _LIBC.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
    if fd < 0:
        raise OSError(ctypes.get_errno(), "inotify_init1")
    try:
        events = _IN_MODIFY | _IN_CLOSE_WRITE | _IN_MOVED_TO | _IN_CREATE
        if _LIBC.inotify_add_watch(fd, os.fsencode(path.parent), events) < 0:
            raise OSError(ctypes.get_errno(), f"inotify_add_watch {path.parent}")
        deadline = time.monotonic() + seconds
        while not _holds(path, pattern):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                return _holds(path, pattern)
            os.read(fd, 65536)
        return True
    finally:
        os.close(fd)
