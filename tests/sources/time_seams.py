"""Checks that the tool reads clocks, sleeps and waits with a time-out only through the
seams of serial/os_thread.h and serial/os_port.h, so that the tests' virtual world owns
every wait of the conversation.

Only these files may call the system's clocks and timed waits themselves:
- the seams' own twins (serial/os_thread_*.cpp, serial/os_port_*.cpp);
- the front ends, which the world replaces as a whole: the terminal and its keys
  (terminal/terminal.cpp, terminal/key_reader.cpp), the upload window's terminal and Win32
  views;
- serial/trace.cpp's writer thread, which flushes the trace every 20 ms of real time
  and takes no part in the conversation (its stamps come from the seam's clock);
- the station (terminal/station.cpp), which waits on its children's records and dates its
  report, and talks to no adapter itself but through the probe.
Comments are not read. Prints each call found elsewhere and exits 1 when there is one.

usage: time_seams.py SOURCE_ROOT
"""
import pathlib
import re
import sys

from layer_sources import layer_sources, verdict

ALLOWED = {
    "serial/os_thread_posix.cpp", "serial/os_thread_win32.cpp",
    "serial/os_port_posix.cpp", "serial/os_port_win32.cpp",
    "terminal/terminal.cpp", "terminal/key_reader.cpp",
    "terminal/upload_window.cpp", "windows/upload_dialog.cpp",
    "serial/trace.cpp",
    "terminal/station.cpp",
}
CALLS = re.compile(
    r"\b(clock_gettime|clock_nanosleep|nanosleep|usleep|sleep|gettimeofday|time|"
    r"steady_clock|system_clock|high_resolution_clock|sleep_for|sleep_until|wait_for|"
    r"wait_until|GetTickCount|GetTickCount64|QueryPerformanceCounter|timeGetTime|Sleep|"
    r"SleepEx|WaitForSingleObject|WaitForMultipleObjects|MsgWaitForMultipleObjectsEx|SetTimer|poll|ppoll|select|"
    r"epoll_wait)\s*(\(|::|<)")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.DOTALL)


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    faults = []
    checked = 0
    for _, source in layer_sources(root):
        name = source.relative_to(root).as_posix()
        checked += 1
        if name in ALLOWED:
            continue
        code = COMMENT.sub(lambda c: "\n" * c.group(0).count("\n"), source.read_text(encoding="utf-8"))
        for number, line in enumerate(code.splitlines(), 1):
            for call in CALLS.finditer(line):
                faults.append(f"{name}:{number}: {call.group(1)}")
    return verdict(faults, checked, "clock or wait calls outside the seams")


if __name__ == "__main__":
    sys.exit(main())
