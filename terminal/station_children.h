// The station's child processes: one run of this program per adapter, its records read
// from a pipe, stopped the way a single run is stopped (SIGTERM: whole lines only).
#pragma once

#include <string>
#include <vector>

#include "station.h"

// Starts `program` with `arguments` for the port, its standard output a pipe, its
// standard input and error /dev/null, in a process group of its own so that the
// terminal's Ctrl-C reaches the station alone. False when no process could be started.
bool StartChild(StationPortRecord& port, const std::string& program,
                const std::vector<std::string>& arguments);
// Reads what the child wrote and hands each whole record to `onRecord`; at the end of
// its output, reaps it.
void ReadChild(StationPortRecord& port, void (*onRecord)(StationPortRecord&, const std::string&));
// SIGTERM to every child still running.
void StopChildren();
bool ChildrenRunning();
