#include "text_win32.h"

#include "wide_text_win32.h"

std::string SystemErrorWords(DWORD code) {
  wchar_t words[512] = {};
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, words, 512, nullptr);
  while (length > 0 && (words[length - 1] == L'\r' || words[length - 1] == L'\n' ||
                        words[length - 1] == L' ' || words[length - 1] == L'.'))
    --length;
  if (length == 0) return "system error " + std::to_string(code);
  return Utf8FromWide(std::wstring(words, length));
}
