/*
 * Converts text between Shift-JIS, UTF-8 and UTF-16, with UTF-16 as the middle step between the
 * two byte encodings. Two helpers do the work for a given code page, and an empty or failed
 * conversion yields an empty string.
 */
#include "text_win32.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

namespace {

constexpr UINT ShiftJis = 932;

std::wstring WideFrom(UINT codePage, const char* text, std::size_t length) {
  // The API treats a length of zero as an error, so empty text is answered here.
  if (length == 0) return std::wstring();
  int size = static_cast<int>(length);
  // The first call, without a buffer, only measures; the second fills a string of that size. As
  // the length is passed explicitly, no terminator is counted.
  int count = MultiByteToWideChar(codePage, 0, text, size, nullptr, 0);
  if (count <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(codePage, 0, text, size, wide.data(), count);
  return wide;
}

std::string NarrowFrom(UINT codePage, const wchar_t* text, std::size_t length) {
  if (length == 0) return std::string();
  int size = static_cast<int>(length);
  int count = WideCharToMultiByte(codePage, 0, text, size, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return std::string();
  std::string narrow(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(codePage, 0, text, size, narrow.data(), count, nullptr, nullptr);
  return narrow;
}

}  // namespace

std::wstring WideFromShiftJis(const char* text) {
  return WideFrom(ShiftJis, text, std::strlen(text));
}

std::string ShiftJisFromWide(const wchar_t* text) {
  return NarrowFrom(ShiftJis, text, std::wcslen(text));
}

std::string Utf8FromShiftJis(const char* text) { return Utf8FromWide(WideFromShiftJis(text)); }

std::wstring WideFromUtf8(const std::string& text) {
  return WideFrom(CP_UTF8, text.data(), text.size());
}

std::string Utf8FromWide(const std::wstring& text) {
  return NarrowFrom(CP_UTF8, text.data(), text.size());
}

std::string SystemErrorWords(DWORD code) {
  wchar_t words[512] = {};
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, words, 512, nullptr);
  // Trims the end so the words fit inside a longer line: "Access is denied." followed by CR LF
  // becomes "Access is denied".
  while (length > 0 && (words[length - 1] == L'\r' || words[length - 1] == L'\n' ||
                        words[length - 1] == L' ' || words[length - 1] == L'.'))
    --length;
  if (length == 0) return "system error " + std::to_string(code);
  return Utf8FromWide(std::wstring(words, length));
}
