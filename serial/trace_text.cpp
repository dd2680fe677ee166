/*
 * Turns raw bytes into one-line text and back, both directions sharing one table of short escapes
 * so that they stay in step. Bytes outside the table are copied or written as two hex digits.
 */
#include "trace_text.h"

#include <cstdio>

namespace {

struct NamedEscape {
  char byte;
  char name;
};

constexpr NamedEscape NamedEscapes[] = {
    {'\r', 'r'}, {'\n', 'n'}, {'\t', 't'}, {'\0', '0'}, {'\\', '\\'}};

int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

bool AppendNamed(char byte, std::string& out) {
  for (const NamedEscape& escape : NamedEscapes) {
    if (escape.byte != byte) continue;
    out += '\\';
    out += escape.name;
    return true;
  }
  return false;
}

}  // namespace

std::string EscapeBytes(const char* bytes, std::size_t count, bool keepHigh) {
  std::string out;
  out.reserve(count + count / 4);
  for (std::size_t i = 0; i < count; ++i) {
    // Where char is signed, bytes from 0x80 up would be negative, fail the range tests and print
    // as more than two hex digits.
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (AppendNamed(bytes[i], out)) continue;
    if ((byte >= 0x20 && byte < 0x7F) || (keepHigh && byte >= 0x80)) {
      out += bytes[i];
      continue;
    }
    char code[5];
    std::snprintf(code, sizeof code, "\\x%02X", byte);
    out += code;
  }
  return out;
}

// On a malformed escape the bytes decoded so far stay in the output, so the caller must heed the
// result.
bool UnescapeBytes(const std::string& text, std::string& bytes) {
  bytes.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    char name = text[i];
    bool named = false;
    for (const NamedEscape& escape : NamedEscapes) {
      if (escape.name != name) continue;
      bytes += escape.byte;
      named = true;
      break;
    }
    if (named) continue;
    // Here i stands on the x and both digits must exist: a text ending in \x4 is refused.
    if (name != 'x' || i + 2 >= text.size()) return false;
    int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    // For \x1B this gives 1 * 16 + 11 = 27.
    bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}
