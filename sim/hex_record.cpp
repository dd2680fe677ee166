/*
 * Checks one Intel HEX record in stages: shape and length, hex digits, byte count, checksum, then
 * type and address range. The first stage that fails gives the verdict, and record is filled in
 * only once the checksum holds.
 */
#include "hex_record.h"

namespace {

constexpr std::uint8_t DataType = 0x00;
constexpr std::uint8_t EndType = 0x01;
constexpr std::size_t HeaderBytes = 4;  // count, address (2), type
constexpr long PartSize = 0x10000;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes the hex pairs after the colon; false on a character that is not a hex digit.
bool DecodePairs(const char* text, std::size_t pairs, std::uint8_t* out) {
  for (std::size_t i = 0; i < pairs; ++i) {
    int high = HexDigit(text[2 * i]);
    int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return true;
}

}  // namespace

RecordVerdict ParseHexRecord(const char* text, std::size_t length, HexRecord& record) {
  if (length < 1 + 2 * (HeaderBytes + 1) || length > MaxRecordText || text[0] != ':' ||
      (length - 1) % 2 != 0) {
    return RecordVerdict::Malformed;
  }
  // Room for 260 bytes, just what the longest text allowed above decodes to: (521 - 1) / 2.
  std::uint8_t bytes[HeaderBytes + 255 + 1];
  std::size_t pairs = (length - 1) / 2;
  if (!DecodePairs(text + 1, pairs, bytes)) return RecordVerdict::Malformed;
  // For ":00000001FF" the count is 0, so 4 + 0 + 1 = 5 pairs are required, and its bytes add up to
  // 256, which passes the checksum.
  if (pairs != HeaderBytes + bytes[0] + 1) return RecordVerdict::Malformed;
  unsigned sum = 0;
  for (std::size_t i = 0; i < pairs; ++i) sum += bytes[i];
  if (sum % 256 != 0) return RecordVerdict::BadChecksum;
  record.count = bytes[0];
  record.address = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
  record.type = bytes[3];
  for (std::size_t i = 0; i < record.count; ++i) record.data[i] = bytes[HeaderBytes + i];
  if (record.type == EndType) return RecordVerdict::End;
  if (record.type != DataType) return RecordVerdict::Malformed;
  // The end may touch the limit: one byte at 0xFFFF gives 0x10000 and is Data, two bytes there are
  // OutOfRange.
  if (long{record.address} + record.count > PartSize) return RecordVerdict::OutOfRange;
  return RecordVerdict::Data;
}
