// Reading an image line by line. Lines end at the line feed; the carriage return before
// it belongs to the line. A last line without its line feed ends at the image's end.
#pragma once

#include <cstddef>

struct ImageLine {
  const char* text;      // first byte of the line
  std::size_t length;    // bytes before the line feed (the bytes that are sent)
  std::size_t consumed;  // length plus the line feed, when there is one
};

// The line starting at `cursor`, never reading at or beyond `end`. Requires cursor < end.
ImageLine NextImageLine(const char* cursor, const char* end);
