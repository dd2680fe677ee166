// The program holds its texts as Shift-JIS bytes. They are shown through the wide window
// functions after an explicit conversion from code page 932, so they read right whatever
// the system's ANSI code page is.
#pragma once

#include <string>

std::wstring WideFromShiftJis(const char* text);
std::string ShiftJisFromWide(const wchar_t* text);
// The same text in UTF-8, as the trace holds it on every platform.
std::string Utf8FromShiftJis(const char* text);
