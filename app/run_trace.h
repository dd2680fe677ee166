// The --trace file of one run of the program: opened before the port is touched, closed
// with the run's exit status as its last line. The Linux program says what went wrong on
// standard error (terminal/run_trace.cpp), the Windows program in a box
// (windows/run_trace.cpp).
#pragma once

#include <string>

// Opens the trace when `path` (UTF-8) is not empty; false (after saying why) when it
// cannot be created.
bool StartRunTrace(const std::string& path);
// Notes the exit status and closes the trace; returns `exitStatus`.
int EndRunTrace(int exitStatus);
