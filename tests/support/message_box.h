// A message box as the terminal program shows it: its caption in brackets, then its text.
#pragma once

#include <string>

inline std::string Box(const char* caption, const char* text) {
  return std::string("[") + caption + "] " + text;
}
