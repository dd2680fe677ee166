/*
 * Keeps a small model of a terminal, so that tests can compare what a user would see. ShowOnScreen
 * walks the output and hands escape sequences to Control, line feeds to NewLine and printable
 * characters to Put, which all act on the row and column in TerminalScreen. That position lasts
 * between calls, but an unfinished character or sequence does not, so each call needs whole ones.
 */
#include "terminal_screen.h"

namespace {

// The code point at `at` (UTF-8), moving `at` past it.
char32_t NextCodePoint(const std::string& text, std::size_t& at) {
  unsigned char lead = static_cast<unsigned char>(text[at++]);
  // The lead byte tells how many bytes follow, and the mask keeps its payload bits. For E4 B8 AD
  // two follow: 4, then 0x138, then 0x4E2D.
  int more = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : 0;
  char32_t code = more == 0 ? lead : lead & (0x3f >> more);
  for (; more > 0 && at < text.size(); --more) code = (code << 6) | (text[at++] & 0x3f);
  return code;
}

void Put(TerminalScreen& screen, char32_t c) {
  std::u32string& line = screen.rows[screen.row];
  // The column can lie beyond the end of the row after a line feed or an erase; the gap is filled
  // with blanks.
  if (line.size() <= screen.column) line.resize(screen.column + 1, U' ');
  line[screen.column++] = c;
}

// The column stays as it is, since only a carriage return resets it. After a cursor up, the next
// row may already exist and keeps its text.
void NewLine(TerminalScreen& screen) {
  ++screen.row;
  if (screen.rows.size() <= screen.row) screen.rows.resize(screen.row + 1);
}

// An escape sequence starting at `at` (the ESC); `at` is left past it.
void Control(TerminalScreen& screen, const std::string& output, std::size_t& at) {
  std::size_t start = at++;
  if (at >= output.size() || output[at] != '[') {
    screen.unknown.push_back(output.substr(start, 2));
    return;
  }
  std::string digits;
  while (++at < output.size() && std::isdigit(static_cast<unsigned char>(output[at])))
    digits += output[at];
  if (at >= output.size()) return;
  char final = output[at++];
  std::size_t count = digits.empty() ? 1 : std::stoul(digits);
  if (final == 'A') {
    // Row is unsigned, so moving up further than the top must stop at 0 instead of wrapping round.
    screen.row = screen.row >= count ? screen.row - count : 0;
  } else if (final == 'K' && digits == "2") {
    screen.rows[screen.row].clear();
  } else {
    screen.unknown.push_back(output.substr(start, at - start));
  }
}

}  // namespace

void ShowOnScreen(TerminalScreen& screen, const std::string& output) {
  for (std::size_t at = 0; at < output.size();) {
    char c = output[at];
    if (c == '\x1b') {
      Control(screen, output, at);
    } else if (c == '\r') {
      screen.column = 0;
      ++at;
    } else if (c == '\n') {
      NewLine(screen);
      ++at;
    } else if (static_cast<unsigned char>(c) < ' ') {
      ++at;
    } else {
      Put(screen, NextCodePoint(output, at));
    }
  }
}

std::vector<std::string> ScreenRows(const TerminalScreen& screen) {
  std::vector<std::string> rows;
  for (const std::u32string& line : screen.rows) {
    std::string text;
    for (char32_t c : line) {
      if (c < 0x80) {
        text += static_cast<char>(c);
      } else if (c < 0x800) {
        text += static_cast<char>(0xc0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3f));
      } else {
        text += static_cast<char>(0xe0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (c & 0x3f));
      }
    }
    // Cutting after the encoding is harmless, as a blank's byte never occurs inside a longer UTF-8
    // character.
    std::size_t end = text.find_last_not_of(' ');
    rows.push_back(end == std::string::npos ? "" : text.substr(0, end + 1));
  }
  return rows;
}
