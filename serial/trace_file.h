// The trace's file, one implementation per platform (trace_posix.cpp, trace_win32.cpp):
// the rules of trace.cpp decide what goes in it, these only reach the disk.
#pragma once

#include <string>

#include "os_types.h"

// Creates `path` (UTF-8) for writing, or empties a plain file of the user's that is
// already there; never writes through a link. On failure `error` says why.
bool TraceFileCreate(const char* path, OsFileHandle& file, std::string& error);
// Writes all of `text`; false (with `error`) when some of it could not be written.
bool TraceFileWrite(OsFileHandle file, const std::string& text, std::string& error);
bool TraceFileClose(OsFileHandle file, std::string& error);
