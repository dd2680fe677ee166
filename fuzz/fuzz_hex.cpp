// Firmware image text: the build's validator and the engine's line reader.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hex_validate.h"
#include "image_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so that a read past the end is caught.
  std::unique_ptr<char[]> text(new char[size ? size : 1]);
  std::memcpy(text.get(), data, size);
  HexCheckResult result;
  if (CheckHexImage(text.get(), size, result) && result.lines == 0) std::abort();
  const char* cursor = text.get();
  const char* end = cursor + size;
  std::size_t consumed = 0;
  while (cursor < end) {
    ImageLine line = NextImageLine(cursor, end);
    if (line.consumed == 0 || line.consumed > static_cast<std::size_t>(end - cursor)) std::abort();
    consumed += line.consumed;
    cursor += line.consumed;
  }
  if (consumed != size) std::abort();
  return 0;
}
