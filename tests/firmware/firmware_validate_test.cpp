// The validator the build runs on every image before embedding it.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "hex_validate.h"

namespace {

using namespace std::string_literals;

// Small images are put together as strings and given to CheckHexImage, which returns a verdict and
// fills a HexCheckResult. One table holds broken images with the line and reason expected; the
// other holds valid images with the counts and addresses to be measured. Record and Bytes supply
// well-formed records, so that a broken image fails for the reason its row gives.
const std::string End = ":00000001FF\r\n";

// A record with a correct checksum unless `checksum_error` is given.
std::string Record(unsigned address, unsigned type, std::initializer_list<unsigned> data,
                   unsigned checksum_error = 0) {
  // These are the record's leading fields in order: byte count, address high byte, address low
  // byte, type.
  unsigned fields[] = {static_cast<unsigned>(data.size()), address >> 8, address & 0xFF, type};
  std::string text = ":";
  unsigned sum = 0;
  char hex[3];
  auto put = [&](unsigned byte) {
    std::snprintf(hex, sizeof hex, "%02X", byte & 0xFF);
    text += hex;
    sum += byte;
  };
  for (unsigned field : fields) put(field);
  for (unsigned byte : data) put(byte);
  // The checksum brings the sum of all the record's bytes to 0 modulo 256. Record(0, 0, {0xAB})
  // sums to 0xAC, so it ends in 54; with a checksum_error of 1 it ends in 55. A sum whose low byte
  // is 0 gives 0x100, which the mask in put prints as 00.
  put(0x100 - (sum & 0xFF) + checksum_error);
  return text + "\r\n";
}

// Makes `count` lines of one data byte each, 16 addresses apart: Bytes(3) fills 0x0000, 0x0010 and
// 0x0020. Whatever is appended starts on line count + 1, which is where the fault tables expect
// it.
std::string Bytes(std::size_t count) {
  std::string data;
  for (std::size_t i = 0; i < count; ++i) data += Record(static_cast<unsigned>(i * 16), 0, {0xAB});
  return data;
}

// `line` counts from 1, and `fault` is only a part of the reason reported.
struct FaultCase {
  const char* what;
  std::string image;
  std::size_t line;
  std::string fault;
};

// These rows use End while they are initialised, so End must stay defined above them. The rows
// with a NUL need the s suffix, since a plain literal would end at the NUL. One of them is split
// in two because "\011" would be read as a single octal escape. The record at 0xFFFE with three
// bytes would end at 0x10000, one past the last address.
const FaultCase FaultCases[] = {
    {"empty file", "", 1, "empty image"},
    {"line without start code", Bytes(1) + "0100000011EE\r\n" + End, 2, "does not start with ':'"},
    {"empty line", Bytes(1) + "\r\n" + End, 2, "does not start with ':'"},
    {"character that is no hex digit", ":01000000G1EE\r\n" + End, 1, "not a hex digit"},
    {"space inside a record", ":01000000 11EE\r\n" + End, 1, "not a hex digit"},
    {"odd number of digits", ":0100000011E\r\n" + End, 1, "odd number"},
    {"record shorter than its fields", ":00000000\r\n" + End, 1, "too short"},
    {"byte count larger than the data", ":0200000011ED\r\n" + End, 1, "length does not match"},
    {"bad checksum", Bytes(2) + Record(0x20, 0, {1, 2}, 1) + End, 3, "checksum"},
    {"extended segment address record", Record(0, 2, {0x10, 0x00}) + End, 1, "record type"},
    {"extended linear address record", Record(0, 4, {0x00, 0x01}) + End, 1, "record type"},
    {"start address record", Record(0, 3, {0, 0, 0, 0}) + End, 1, "record type"},
    {"seventeen data bytes",
     Record(0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}) + End, 1,
     "more than 16"},
    {"record running past FFFF", Record(0xFFFE, 0, {1, 2, 3}) + End, 1, "past address FFFF"},
    {"line ended by LF alone", ":0100000011EE\n" + End, 1, "CR LF"},
    {"line ended by CR alone", ":0100000011EE\r" + End, 1, "not a hex digit"},
    {"end record without CR LF", Bytes(1) + ":00000001FF", 2, "CR LF"},
    {"end record with CR only", Bytes(1) + ":00000001FF\r", 2, "CR LF"},
    {"NUL inside a record", ":01000000\0" "11EE\r\n"s + End, 1, "NUL"},
    {"NUL at the start of a line", Bytes(3) + "\0"s + End, 4, "NUL"},
    {"NUL after the end record", Bytes(1) + End + "\0"s, 3, "line after the end record"},
    {"no end record", Bytes(4), 4, "last line is not the end record"},
    {"line after the end record", End + Bytes(1), 2, "line after the end record"},
    {"end-of-file marker after the end record", End + "\x1A", 2, "line after the end record"},
    {"end record with an address", ":00100001EF\r\n", 1, "end record other than"},
    {"end record in lower case", ":00000001ff\r\n", 1, "end record other than"},
};

TEST(HexValidate, RejectsEachFaultWithItsLineAndReason) {
  for (const FaultCase& c : FaultCases) {
    SCOPED_TRACE(c.what);
    HexCheckResult result;
    // The size goes in beside the pointer, so bytes after a NUL are part of the image too.
    EXPECT_FALSE(CheckHexImage(c.image.data(), c.image.size(), result));
    EXPECT_EQ(result.fault_line, c.line);
    // Fatal, because the next line builds a std::string from this pointer, which must not be null.
    ASSERT_NE(result.fault, nullptr);
    EXPECT_NE(std::string(result.fault).find(c.fault), std::string::npos) << result.fault;
  }
}

struct ValidCase {
  const char* what;
  std::string image;
  std::size_t lines;
  std::size_t data_bytes;
  unsigned lowest;
  unsigned highest;
};

// `lines` includes the end record, and gaps add nothing to `data_bytes`. In the second row three
// bytes at 0x2000 and one at 0x0010 make 4 data bytes, spanning 0x0010 to 0x2002 although the
// higher record comes first. Sixteen bytes from 0xFFF0 end exactly at 0xFFFF.
const ValidCase ValidCases[] = {
    {"end record alone", End, 1, 0, 0, 0},
    {"records out of address order, with a gap",
     Record(0x2000, 0, {1, 2, 3}) + Record(0x0010, 0, {4}) + End, 3, 4, 0x0010, 0x2002},
    {"sixteen data bytes reaching FFFF",
     Record(0xFFF0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) + End, 2, 16,
     0xFFF0, 0xFFFF},
    {"lower-case digits in a data record", ":0100000011ee\r\n" + End, 2, 1, 0, 0},
    {"data record without data", ":00100000F0\r\n" + End, 2, 0, 0, 0},
};

TEST(HexValidate, AcceptsValidImagesAndMeasuresThem) {
  for (const ValidCase& c : ValidCases) {
    SCOPED_TRACE(c.what);
    HexCheckResult result;
    EXPECT_TRUE(CheckHexImage(c.image.data(), c.image.size(), result)) << result.fault;
    EXPECT_EQ(result.fault, nullptr);
    EXPECT_EQ(result.lines, c.lines);
    EXPECT_EQ(result.data_bytes, c.data_bytes);
    // An image without data bytes has no lowest or highest address, so the zeros in its row are
    // not compared.
    if (c.data_bytes > 0) {
      EXPECT_EQ(result.lowest_address, c.lowest);
      EXPECT_EQ(result.highest_address, c.highest);
    }
  }
}

}  // namespace
