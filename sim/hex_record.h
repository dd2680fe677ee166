// One Intel HEX record as the adapter's loader reads it: syntax, checksum, 16-bit range.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest record text: ':', count, address, type, 255 data bytes, checksum.
constexpr std::size_t MaxRecordText = 1 + 2 * (1 + 2 + 1 + 255 + 1);

enum class RecordVerdict { Data, End, Malformed, BadChecksum, OutOfRange };

struct HexRecord {
  std::uint16_t address = 0;
  std::uint8_t count = 0;
  std::uint8_t type = 0;
  std::uint8_t data[255] = {};
};

// text is one record without its line end. The loader takes data and end records only:
// other record types would move data outside the part's 64 KiB, so they count as malformed.
RecordVerdict ParseHexRecord(const char* text, std::size_t length, HexRecord& record);
