// Text across the Win32 boundary, shown and read through the wide functions. The
// program's own texts are Shift-JIS bytes, converted from code page 932 explicitly so that
// they read right whatever the system's ANSI code page is; paths and the system's words
// are UTF-8, the same text the Linux program has, and the trace is UTF-8 on every
// platform.
#pragma once

#include <windows.h>

#include <string>

std::wstring WideFromShiftJis(const char* text);
std::string ShiftJisFromWide(const wchar_t* text);
std::string Utf8FromShiftJis(const char* text);
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);
// The system's words for a Win32 error code, in UTF-8: the trace and the boxes take them
// as they take every other text, whatever the system's ANSI code page is.
std::string SystemErrorWords(DWORD code);
