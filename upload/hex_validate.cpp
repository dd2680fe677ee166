/*
 * Checks an Intel HEX image in one pass and stops at the first fault. CheckHexImage cuts the bytes
 * into lines and checks their endings, then CheckRecord tests each line's syntax, its type and,
 * for data, its address range. The order matters: RecordByte does no checking of its own, so
 * SyntaxFault must pass before other code decodes a record. The result gathers line count, byte
 * count and address range along the way, and after a fault these cover what was read up to there.
 */
#include "hex_validate.h"

#include <cstring>

namespace {

constexpr char EndRecord[] = ":00000001FF";
constexpr std::size_t EndRecordLength = sizeof EndRecord - 1;
// Byte count, two address bytes, record type and checksum.
constexpr std::size_t RecordOverhead = 5;

// Returns false so that a caller can record the fault and leave in one statement.
bool Fail(HexCheckResult& result, std::size_t line, const char* fault) {
  result.fault_line = line;
  result.fault = fault;
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Byte i of a record whose hex digits have been checked.
unsigned RecordByte(const char* text, std::size_t i) {
  // Skips the colon: byte 0 is text[1] and text[2], byte 3 (the type) is text[7] and text[8].
  return static_cast<unsigned>(HexDigit(text[1 + 2 * i]) * 16 + HexDigit(text[2 + 2 * i]));
}

const char* SyntaxFault(const char* text, std::size_t length) {
  if (length == 0 || text[0] != ':') return "line does not start with ':'";
  for (std::size_t i = 1; i < length; ++i) {
    if (HexDigit(text[i]) < 0) return "character that is not a hex digit";
  }
  if ((length - 1) % 2 != 0) return "odd number of hex digits";
  std::size_t bytes = (length - 1) / 2;
  if (bytes < RecordOverhead) return "record too short";
  // The end record has 10 digits, so 5 bytes, and its count byte is 0: 0 + 5 matches.
  if (bytes != RecordByte(text, 0) + RecordOverhead) {
    return "record length does not match its byte count";
  }
  unsigned sum = 0;
  for (std::size_t i = 0; i < bytes; ++i) sum += RecordByte(text, i);
  // The checksum byte is part of the sum, which must come to a multiple of 256; for the end record
  // 01 + FF = 256.
  if (sum % 256 != 0) return "checksum does not match";
  return nullptr;
}

const char* DataRecordFault(const char* text) {
  unsigned count = RecordByte(text, 0);
  unsigned address = RecordByte(text, 1) * 256 + RecordByte(text, 2);
  if (count > HexMaxRecordData) return "more than 16 data bytes in a record";
  // The end is exclusive: 16 bytes at FFF0 reach exactly 0x10000 and pass, at FFF1 they do not.
  if (address + count > 0x10000) return "record runs past address FFFF";
  return nullptr;
}

void CountData(const char* text, HexCheckResult& result) {
  unsigned count = RecordByte(text, 0);
  // Without data there is no last address, and count - 1 would wrap around.
  if (count == 0) return;
  unsigned first = RecordByte(text, 1) * 256 + RecordByte(text, 2);
  unsigned last = first + count - 1;
  // A data_bytes of 0 marks the first data record, whose addresses replace the initial zeros;
  // hence the count is raised after both comparisons.
  if (result.data_bytes == 0 || first < result.lowest_address) result.lowest_address = first;
  if (result.data_bytes == 0 || last > result.highest_address) result.highest_address = last;
  result.data_bytes += count;
}

// One line's text without its CR LF. Sets `ended` on the end record.
bool CheckRecord(const char* text, std::size_t length, HexCheckResult& result, bool& ended) {
  std::size_t line = result.lines;
  if (const char* fault = SyntaxFault(text, length)) return Fail(result, line, fault);
  unsigned type = RecordByte(text, 3);
  if (type == 1) {
    ended = true;
    if (length == EndRecordLength && std::memcmp(text, EndRecord, length) == 0) return true;
    return Fail(result, line, "end record other than :00000001FF");
  }
  if (type != 0) return Fail(result, line, "record type other than 00 (data) or 01 (end)");
  if (const char* fault = DataRecordFault(text)) return Fail(result, line, fault);
  CountData(text, result);
  return true;
}

}  // namespace

bool CheckHexImage(const char* bytes, std::size_t size, HexCheckResult& result) {
  result = HexCheckResult{};
  if (size == 0) return Fail(result, 1, "empty image");
  const char* end = bytes + size;
  bool ended = false;
  for (const char* line = bytes; line < end;) {
    ++result.lines;
    // Tested after the line is counted, so the fault names the extra line and not the end record.
    if (ended) return Fail(result, result.lines, "line after the end record");
    auto* lf = static_cast<const char*>(std::memchr(line, '\n', end - line));
    const char* stop = lf != nullptr ? lf : end;
    // ImageLength stops at the first NUL, so one inside the image would cut off everything after
    // it.
    if (std::memchr(line, '\0', stop - line) != nullptr) {
      return Fail(result, result.lines, "NUL byte");
    }
    // The lf == line test comes before lf[-1], which on the first line would otherwise read ahead
    // of the buffer.
    if (lf == nullptr || lf == line || lf[-1] != '\r') {
      return Fail(result, result.lines, "line not ended by CR LF");
    }
    if (!CheckRecord(line, lf - 1 - line, result, ended)) return false;
    line = lf + 1;
  }
  if (!ended) return Fail(result, result.lines, "last line is not the end record :00000001FF");
  return true;
}
