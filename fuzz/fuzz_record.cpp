// The simulator's parser of the records the tool sends.
#include <cstdint>
#include <cstring>
#include <memory>

#include "hex_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<char[]> text(new char[size ? size : 1]);
  std::memcpy(text.get(), data, size);
  HexRecord record;
  ParseHexRecord(text.get(), size, record);
  return 0;
}
