// Text across the Win32 boundary: the program keeps paths and its own words as UTF-8
// (the same text the Linux program has), and hands them to the wide functions.
#pragma once

#include <windows.h>

#include <string>

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);
// The system's own words for an error code, in UTF-8.
std::string SystemErrorWords(DWORD code);
