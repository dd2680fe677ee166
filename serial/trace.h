// The conversation trace: every byte exchanged with the adapter, the line speed, the port's
// open and close and what the user answered, so that an update that went wrong can be
// understood afterwards (and replayed by kt90rx-sim --replay). The serial link calls these
// at every exchange; while no trace is open they cost a load and a branch. Both programs
// write the same format (trace.cpp); only the file itself is the platform's
// (trace_posix.cpp, trace_win32.cpp).
#pragma once

#include <cstddef>
#include <string>

// Creates FILE (UTF-8; on Linux with mode 0600), never through a symbolic link, and
// starts the thread that writes it. On failure `error` says why and nothing was created.
bool TraceOpen(const char* path, std::string& error);
// Writes what is still pending and closes the file; false when some of it could not be
// written (`error` says why).
bool TraceClose(std::string& error);

// Bytes the tool sent to the adapter (`sent`) or read from it, at the current line speed.
void TraceBytes(bool sent, const void* bytes, std::size_t count);
void TraceSpeed(unsigned baud);
// A line of its own: `what` names the event (open, close, message, answer, outcome...),
// `text` says the rest.
void TraceEvent(const char* what, const std::string& text);
