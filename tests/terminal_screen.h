// What a terminal shows after a program's output, for the few controls the Linux program
// writes: carriage return, line feed, erase line (ESC [ 2 K) and cursor up (ESC [ n A).
// Any other escape sequence is listed in `unknown`, so that a test cannot pass over what
// it does not model. A character takes one column; the screen keeps every row it had.
#pragma once

#include <string>
#include <vector>

struct TerminalScreen {
  std::vector<std::u32string> rows{U""};
  std::size_t row = 0;
  std::size_t column = 0;
  std::vector<std::string> unknown;
};

void ShowOnScreen(TerminalScreen& screen, const std::string& output);
// The rows as UTF-8, trailing blanks removed.
std::vector<std::string> ScreenRows(const TerminalScreen& screen);
