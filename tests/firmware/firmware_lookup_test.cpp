// Lookup of the image set through the string ids, on tables the tests put in place of
// the embedded one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "firmware_images.h"
#include "firmware_table_posix.h"
#include "ids.h"

namespace {

// The tests swap a table of their own into the global pointer FirmwareInUse, then check what
// ImageName, OpenImage, ImageLength and TotalLength find through it. The fixture owns that table
// and puts the old pointer back after each test. FullSet gives image k the string id
// IDS_IMAGE_FIRST + k; the tests then shuffle the entries, drop one or clear its text.
const char* const Names[ImageCount] = {"UDATA9", "UDATAA", "UDATAB", "UDATAC", "UDATAD", "UDATAE"};
const char* const Texts[ImageCount] = {
    ":0100000011EE\r\n:00000001FF\r\n", ":020000002222BA\r\n:00000001FF\r\n",
    ":0300000033333364\r\n:00000001FF\r\n", ":010010004CA3\r\n:00000001FF\r\n",
    ":00000001FF\r\n", ":01D000005DD2\r\n:00000001FF\r\n"};

class ImageLookup : public testing::Test {
 protected:
  // FirmwareInUse would otherwise point into a destroyed fixture once the test is over.
  void TearDown() override { FirmwareInUse = saved_; }

  void Use(std::vector<FirmwareEntry> entries) {
    // The entries move into the member first, because table_ keeps a bare pointer to their
    // storage. A later call replaces the whole table.
    entries_ = std::move(entries);
    table_ = FirmwareTable{entries_.data(), entries_.size()};
    FirmwareInUse = &table_;
  }

 private:
  const FirmwareTable* saved_ = FirmwareInUse;
  std::vector<FirmwareEntry> entries_;
  FirmwareTable table_{};
};

std::vector<FirmwareEntry> FullSet() {
  std::vector<FirmwareEntry> entries;
  for (int k = 0; k < ImageCount; ++k) entries.push_back({IDS_IMAGE_FIRST + k, Names[k], Texts[k]});
  return entries;
}

// The six texts hold 28, 30, 32, 28, 13 and 28 characters, 159 together. Leaving out image 2 gives
// 127; -1 matches no image and gives the full 159.
std::size_t SumOfTextsBut(int missing) {
  std::size_t total = 0;
  for (int k = 0; k < ImageCount; ++k) total += k == missing ? 0 : std::strlen(Texts[k]);
  return total;
}

TEST_F(ImageLookup, ImageKIsTheOneNamedByStringIdKPlusOneWhateverTheTableOrder) {
  std::vector<FirmwareEntry> entries = FullSet();
  // The table now runs 5, 3, 2, 1, 4, 0, so a lookup by position would get four images wrong.
  std::swap(entries[0], entries[5]);
  std::swap(entries[1], entries[3]);
  Use(entries);
  for (int k = 0; k < ImageCount; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(ImageName(k), Names[k]);
    EXPECT_EQ(OpenImage(k), Texts[k]);
    EXPECT_EQ(ImageLength(k), std::strlen(Texts[k]));
  }
  EXPECT_EQ(TotalLength(), SumOfTextsBut(-1));
}

TEST_F(ImageLookup, ImagesOutsideTheSixHaveNoName) {
  Use(FullSet());
  EXPECT_EQ(ImageName(-1), "");
  EXPECT_EQ(ImageName(ImageCount), "");
  EXPECT_EQ(OpenImage(ImageCount), nullptr);
}

struct MissingCase {
  const char* what;
  int image;
  bool name_listed;  // the string table still names the image; only its text is gone
};

const MissingCase MissingCases[] = {
    {"no string for the image", 2, false},
    {"string names an image that is not there", 2, true},
    {"first image missing", 0, true},
    {"last image missing", 5, false},
};

TEST_F(ImageLookup, AMissingImageFailsToOpenAndCountsZero) {
  for (const MissingCase& c : MissingCases) {
    SCOPED_TRACE(c.what);
    std::vector<FirmwareEntry> entries = FullSet();
    if (c.name_listed) {
      entries[c.image].text = nullptr;
    } else {
      // Erasing moves the later entries down: without image 2, image 3 sits at position 2 and must
      // not be taken for it.
      entries.erase(entries.begin() + c.image);
    }
    Use(entries);
    EXPECT_EQ(OpenImage(c.image), nullptr);
    EXPECT_EQ(ImageLength(c.image), 0u);
    EXPECT_EQ(ImageName(c.image), c.name_listed ? Names[c.image] : "");
    EXPECT_EQ(TotalLength(), SumOfTextsBut(c.image));
    // The neighbour must still open; after image 5 the remainder wraps round to image 0.
    EXPECT_NE(OpenImage((c.image + 1) % ImageCount), nullptr);
  }
}

}  // namespace
