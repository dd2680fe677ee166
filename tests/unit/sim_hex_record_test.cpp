/*
 * Checks ParseHexRecord on single lines of Intel HEX text, first for its verdict and then for what
 * it puts in the record. The verdict cases come from one table, each run as a test of its own with
 * a fresh HexRecord, and a separate test reads back the address, count and bytes of one good
 * record.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "hex_record.h"

namespace {

struct RecordCase {
  const char* name;
  const char* text;
  RecordVerdict verdict;
};

// The first row adds up as 03+00+30+00+02+33+7A = E2, and 1E brings that to 100, so the sum's low
// byte is zero. Address FFF0 plus 16 bytes ends exactly at 10000 and still fits; FFF1 runs one
// byte past it, with a checksum that is right, so the range alone decides.
const RecordCase RecordCases[] = {
    {"DataRecord", ":0300300002337A1E", RecordVerdict::Data},
    {"LowerCaseDigits", ":0300300002337a1e", RecordVerdict::Data},
    {"EndRecord", ":00000001FF", RecordVerdict::End},
    {"LastSixteenBytesOfThePart", ":10FFF000000102030405060708090A0B0C0D0E0F89", RecordVerdict::Data},
    {"BadChecksum", ":0300300002337A1F", RecordVerdict::BadChecksum},
    {"BeyondTheTopOfThePart", ":10FFF100000102030405060708090A0B0C0D0E0F88", RecordVerdict::OutOfRange},
    {"NotAHexDigit", ":0300300002337G1E", RecordVerdict::Malformed},
    {"CountDisagreesWithLength", ":0400300002337A1E", RecordVerdict::Malformed},
    {"OddLength", ":0300300002337A1", RecordVerdict::Malformed},
    {"NoColon", "0300300002337A1E", RecordVerdict::Malformed},
    {"TooShort", ":00000001", RecordVerdict::Malformed},
    {"ExtendedAddressRecord", ":020000040001F9", RecordVerdict::Malformed},
    {"Empty", "", RecordVerdict::Malformed},
};

class HexRecordVerdict : public ::testing::TestWithParam<RecordCase> {};

TEST_P(HexRecordVerdict, MatchesTheRecord) {
  HexRecord record;
  EXPECT_EQ(ParseHexRecord(GetParam().text, std::strlen(GetParam().text), record),
            GetParam().verdict);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Records, HexRecordVerdict, ::testing::ValuesIn(RecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HexRecordContent, DataRecordYieldsAddressAndBytes) {
  const char* text = ":0300300002337A1E";
  HexRecord record;
  // Stops here on any other verdict, as the fields below mean something only for a data record.
  ASSERT_EQ(ParseHexRecord(text, std::strlen(text), record), RecordVerdict::Data);
  EXPECT_EQ(record.address, 0x0030);
  ASSERT_EQ(record.count, 3);
  EXPECT_EQ(record.data[0], 0x02);
  EXPECT_EQ(record.data[1], 0x33);
  EXPECT_EQ(record.data[2], 0x7A);
}

}  // namespace
