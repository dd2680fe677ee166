/*
 * Converts zero-terminated text between code page 932, UTF-16 and UTF-8 by asking Windows for the
 * size first, then filling a string of that size.
 */
#include "wide_text_win32.h"

#include <windows.h>

namespace {

constexpr UINT ShiftJis = 932;

}  // namespace

std::wstring WideFromShiftJis(const char* text) {
  // Length -1 makes the count include the terminating zero: "AB" gives 3, and the final resize
  // leaves 2. Empty text gives 1 and ends as an empty string.
  int count = MultiByteToWideChar(ShiftJis, 0, text, -1, nullptr, 0);
  if (count <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(ShiftJis, 0, text, -1, wide.data(), count);
  wide.resize(static_cast<std::size_t>(count - 1));
  return wide;
}

std::string ShiftJisFromWide(const wchar_t* text) {
  int count = WideCharToMultiByte(ShiftJis, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return std::string();
  std::string narrow(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(ShiftJis, 0, text, -1, narrow.data(), count, nullptr, nullptr);
  narrow.resize(static_cast<std::size_t>(count - 1));
  return narrow;
}

std::string Utf8FromShiftJis(const char* text) {
  // No direct route exists between two code pages, so the text passes through UTF-16.
  std::wstring wide = WideFromShiftJis(text);
  int count = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return std::string();
  std::string narrow(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, narrow.data(), count, nullptr, nullptr);
  narrow.resize(static_cast<std::size_t>(count - 1));
  return narrow;
}
