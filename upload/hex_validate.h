// Checks that a firmware image is what the upload engine and the adapter's loader expect:
// Intel HEX with 16-bit addresses only, every line ended by CR LF, no NUL, and the end
// record as its last line. Works on bytes in memory so that it can be fuzzed; the build
// runs it on every image before embedding it (tools/hexcheck_main.cpp).
#pragma once

#include <cstddef>

inline constexpr std::size_t HexMaxRecordData = 16;

struct HexCheckResult {
  // The first fault: its line (1-based) and a static text. Unset while the image is valid.
  std::size_t fault_line = 0;
  const char* fault = nullptr;
  // What the image holds, as far as it was read.
  std::size_t lines = 0;
  std::size_t data_bytes = 0;
  unsigned lowest_address = 0;   // of any data byte; meaningful when data_bytes > 0
  unsigned highest_address = 0;
};

// True when the `size` bytes at `bytes` form a valid image. Never reads outside them.
bool CheckHexImage(const char* bytes, std::size_t size, HexCheckResult& result);
