/*
 * Finds the next line feed and returns a view into the image without copying; "AB\r\n" gives
 * length 3 and consumed 4.
 */
#include "image_lines.h"

#include <cstring>

ImageLine NextImageLine(const char* cursor, const char* end) {
  std::size_t left = static_cast<std::size_t>(end - cursor);
  auto* lf = static_cast<const char*>(std::memchr(cursor, '\n', left));
  if (lf == nullptr) return ImageLine{cursor, left, left};
  std::size_t length = static_cast<std::size_t>(lf - cursor);
  return ImageLine{cursor, length, length + 1};
}
