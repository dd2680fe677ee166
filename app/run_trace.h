// The --trace file of one run of the Linux program: opened before the port is touched,
// closed with the run's exit status as its last line.
#pragma once

#include <string>

// Opens the trace when `path` is not empty; false (after saying why) when it cannot be
// created.
bool StartRunTrace(const std::string& path);
// Notes the exit status and closes the trace; returns `exitStatus`.
int EndRunTrace(int exitStatus);
