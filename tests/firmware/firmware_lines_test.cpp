// The line reader the upload engine sends images with.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image_lines.h"

namespace {

struct Piece {
  std::size_t length;
  std::size_t consumed;
  bool operator==(const Piece&) const = default;
};

// The image is copied into a buffer of exactly its size, so that a read past its end is
// an out-of-bounds read for the sanitizers, not a lucky look at a terminator.
std::vector<Piece> Split(const std::string& image) {
  auto buffer = std::make_unique<char[]>(image.size());
  std::memcpy(buffer.get(), image.data(), image.size());
  const char* end = buffer.get() + image.size();
  std::vector<Piece> pieces;
  for (const char* cursor = buffer.get(); cursor < end;) {
    ImageLine line = NextImageLine(cursor, end);
    EXPECT_EQ(line.text, cursor);
    pieces.push_back({line.length, line.consumed});
    cursor += line.consumed;
  }
  return pieces;
}

struct LinesCase {
  const char* what;
  std::string image;
  std::vector<Piece> pieces;
};

const LinesCase LinesCases[] = {
    {"the carriage return belongs to the line", ":00000001FF\r\n", {{12, 13}}},
    {"two lines", ":0100000041BE\r\n:00000001FF\r\n", {{14, 15}, {12, 13}}},
    {"last line without its line feed ends at the image end", "ab\r\ncd\r", {{3, 4}, {3, 3}}},
    {"last line without CR or LF", "ab\r\ncd", {{3, 4}, {2, 2}}},
    {"a lone line feed is an empty line of one byte", "\n\n:x\r\n", {{0, 1}, {0, 1}, {3, 4}}},
    {"a lone carriage return does not end a line", "a\rb\r\n", {{4, 5}}},
    {"one byte without a line feed", "x", {{1, 1}}},
};

TEST(ImageLines, SplitsAtTheLineFeedAlone) {
  for (const LinesCase& c : LinesCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Split(c.image), c.pieces);
  }
}

TEST(ImageLines, StopsAtTheGivenEndEvenWhenALineFeedFollows) {
  const char text[] = "ab\ncd\n";
  ImageLine line = NextImageLine(text + 3, text + 5);
  EXPECT_EQ(line.text, text + 3);
  EXPECT_EQ(line.length, 2u);
  EXPECT_EQ(line.consumed, 2u);
}

}  // namespace
