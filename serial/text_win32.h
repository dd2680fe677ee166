// The system's words for a Win32 error code, in UTF-8: the trace and the boxes take them
// as they take every other text, whatever the system's ANSI code page is.
#pragma once

#include <windows.h>

#include <string>

std::string SystemErrorWords(DWORD code);
