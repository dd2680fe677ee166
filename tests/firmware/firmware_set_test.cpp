// The image set this build embeds: its names, its shape, and that the bytes are the
// files' bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "firmware_images.h"
#include "firmware_info.h"
#include "hex_validate.h"
#include "test_paths.h"
#include "whole_file.h"
#include "image_lines.h"

namespace {

using namespace std::string_literals;

struct ImageShape {
  const char* name;
  std::size_t bytes;
  std::size_t lines;
  std::size_t data_bytes;
  unsigned lowest;
  unsigned highest;
};

// The current image set, as the adapter's vendor ships it; the stand-ins copy its shape.
const ImageShape Shapes[ImageCount] = {
    {"UDATA9", 184372, 4100, 65536, 0x0000, 0xFFFF},
    {"UDATAA", 184398, 4102, 65536, 0x0000, 0xFFFF},
    {"UDATAB", 184409, 4109, 65496, 0x0000, 0xFFFF},
    {"UDATAC", 26956, 600, 9578, 0x0000, 0x256F},
    {"UDATAD", 13, 1, 0, 0, 0},
    {"UDATAE", 15471, 345, 5493, 0xD000, 0xFFFF},
};

// The longest line, CR LF included, found the way the upload engine walks the image.
std::size_t LongestLine(const char* text, std::size_t length) {
  std::size_t longest = 0;
  for (const char* cursor = text; cursor < text + length;) {
    ImageLine line = NextImageLine(cursor, text + length);
    longest = std::max(longest, line.consumed);
    cursor += line.consumed;
  }
  return longest;
}

TEST(FirmwareSet, ImagesAreNamedByStringIdsInSendingOrder) {
  for (int k = 0; k < ImageCount; ++k) EXPECT_EQ(ImageName(k), Shapes[k].name) << k;
}

TEST(FirmwareSet, EachImageHasTheShapeOfTheCurrentSet) {
  std::size_t total = 0;
  for (int k = 0; k < ImageCount; ++k) {
    SCOPED_TRACE(Shapes[k].name);
    const char* text = OpenImage(k);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(ImageLength(k), Shapes[k].bytes);
    HexCheckResult result;
    EXPECT_TRUE(CheckHexImage(text, ImageLength(k), result))
        << result.fault_line << ": " << result.fault;
    EXPECT_EQ(result.lines, Shapes[k].lines);
    EXPECT_EQ(result.data_bytes, Shapes[k].data_bytes);
    if (Shapes[k].data_bytes > 0) {
      EXPECT_EQ(result.lowest_address, Shapes[k].lowest);
      EXPECT_EQ(result.highest_address, Shapes[k].highest);
    }
    total += Shapes[k].bytes;
  }
  EXPECT_EQ(TotalLength(), total);
  EXPECT_EQ(TotalLength(), 595619u);
}

TEST(FirmwareSet, LongestLineIs45BytesWithItsCrLf) {
  std::size_t longest = 0;
  for (int k = 0; k < ImageCount; ++k) {
    longest = std::max(longest, LongestLine(OpenImage(k), ImageLength(k)));
  }
  EXPECT_EQ(longest, 45u);
}

TEST(FirmwareSet, FifthImageIsTheEndRecordAlone) {
  ASSERT_NE(OpenImage(4), nullptr);
  EXPECT_EQ(std::string(OpenImage(4), ImageLength(4)), ":00000001FF\r\n");
  ImageLine line = NextImageLine(OpenImage(4), OpenImage(4) + ImageLength(4));
  EXPECT_EQ(line.length, 12u);
  EXPECT_EQ(line.consumed, 13u);
}

TEST(FirmwareSet, EmbeddedBytesAreTheFilesBytesFollowedByAZero) {
  for (int k = 0; k < ImageCount; ++k) {
    SCOPED_TRACE(Shapes[k].name);
    std::string file = ReadWholeFile(test_paths::FirmwareDir + "/"s + Shapes[k].name + ".hex");
    ASSERT_FALSE(file.empty());
    ASSERT_NE(OpenImage(k), nullptr);
    // The length is measured up to the first zero byte, so this also places the zero.
    ASSERT_EQ(ImageLength(k), file.size());
    EXPECT_TRUE(std::string(OpenImage(k), ImageLength(k)) == file);
  }
}

// The stand-ins made afresh by the generator (the test fixture puts them in
// test_paths::RegeneratedDir): a build embedding them must call itself a stand-in build.
TEST(FirmwareSet, StandInFlagSaysWhetherTheStandInsAreEmbedded) {
  bool embeds_standins = false;
  for (int k = 0; k < ImageCount; ++k) {
    std::string standin = ReadWholeFile(test_paths::RegeneratedDir + "/"s + Shapes[k].name + ".hex");
    ASSERT_FALSE(standin.empty()) << Shapes[k].name;
    if (Shapes[k].data_bytes > 0 && standin == OpenImage(k)) embeds_standins = true;
  }
  EXPECT_EQ(FirmwareIsStandIn(), embeds_standins);
}

}  // namespace
