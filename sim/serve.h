// Runs the adapter on the pseudo-terminal: moves bytes between the line and the adapter
// at the line's pace until a stop signal, the time limit or a hang-up.
#pragma once

#include "pty_link.h"
#include "sim_options.h"

enum class ServeEnd { Signal, TimeLimit, Hangup, LineLost };

// SIGTERM, SIGINT and SIGHUP then end the run between two of its steps, so that the
// report is always written. Call before anything else.
bool PrepareStopSignals();

ServeEnd Serve(const PtyLink& link, const SimOptions& options);

const char* ServeEndName(ServeEnd end);

long long MillisSinceStart();
