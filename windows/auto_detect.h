// Version-up with 自動検出 chosen in the port list: every listed port is probed at once,
// and the version-up runs on the one port where the adapter answered. None, or more than
// one, is said in a box and nothing is sent beyond the probe.
#pragma once

#include <windows.h>

// Runs on the UI thread and blocks it, as the version-up does; a call made while it runs
// (from one of its message boxes) is ignored.
void AutoDetectCommand(HWND list);
// True while AutoDetectCommand runs, the version-up it starts included.
bool AutoDetectRunning();
