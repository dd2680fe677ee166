// The image set of the Linux build: the images are linked in from firmware_images.S,
// which the build generates to .incbin the validated, zero-terminated copies.
#include <cstring>
#include <iterator>
#include <utility>

#include "firmware_images.h"
#include "firmware_table_posix.h"
#include "ids.h"

// Each label marks the start of zero-terminated text, so a length comes from scanning for the
// zero, not from the array type.
extern "C" const char kt90_image_UDATA9[];
extern "C" const char kt90_image_UDATAA[];
extern "C" const char kt90_image_UDATAB[];
extern "C" const char kt90_image_UDATAC[];
extern "C" const char kt90_image_UDATAD[];
extern "C" const char kt90_image_UDATAE[];

namespace {

const FirmwareEntry EmbeddedEntries[] = {
    {IDS_IMAGE_FIRST + 0, "UDATA9", kt90_image_UDATA9},
    {IDS_IMAGE_FIRST + 1, "UDATAA", kt90_image_UDATAA},
    {IDS_IMAGE_FIRST + 2, "UDATAB", kt90_image_UDATAB},
    {IDS_IMAGE_FIRST + 3, "UDATAC", kt90_image_UDATAC},
    {IDS_IMAGE_FIRST + 4, "UDATAD", kt90_image_UDATAD},
    {IDS_IMAGE_FIRST + 5, "UDATAE", kt90_image_UDATAE},
};

const FirmwareTable EmbeddedFirmware{EmbeddedEntries, std::size(EmbeddedEntries)};

// A set read from a folder; its texts keep their terminating zero (std::string's own).
std::string ReplacedNames[ImageCount];
std::string ReplacedTexts[ImageCount];
// These entries hold pointers into the two string arrays above, which therefore have static
// storage and must not change without the entry being refilled.
FirmwareEntry ReplacedEntries[ImageCount];
const FirmwareTable ReplacedFirmware{ReplacedEntries, ImageCount};

const FirmwareEntry* FindById(int string_id) {
  for (std::size_t i = 0; i < FirmwareInUse->count; ++i) {
    if (FirmwareInUse->entries[i].string_id == string_id) return &FirmwareInUse->entries[i];
  }
  return nullptr;
}

// The first entry of that name wins, so two entries sharing a name would both yield the first
// one's text.
const FirmwareEntry* FindByName(const std::string& name) {
  for (std::size_t i = 0; i < FirmwareInUse->count; ++i) {
    if (name == FirmwareInUse->entries[i].name) return &FirmwareInUse->entries[i];
  }
  return nullptr;
}

}  // namespace

const FirmwareTable* FirmwareInUse = &EmbeddedFirmware;

std::string ImageName(int k) {
  const FirmwareEntry* entry = FindById(IDS_IMAGE_FIRST + k);
  return entry != nullptr ? entry->name : "";
}

// Goes from id to name and then from name to text, so an unknown id and a name without text both
// end as nullptr.
const char* OpenImage(int k) {
  std::string name = ImageName(k);
  if (name.empty()) return nullptr;
  const FirmwareEntry* entry = FindByName(name);
  return entry != nullptr ? entry->text : nullptr;
}

void ReplaceImageTexts(std::string (&texts)[ImageCount]) {
  for (int k = 0; k < ImageCount; ++k) {
    // Reads the name through the table still in use, so this has to come before FirmwareInUse is
    // switched below.
    ReplacedNames[k] = ImageName(k);
    ReplacedTexts[k] = std::move(texts[k]);
    // The pointers are taken after both assignments, because assigning to a string can move its
    // buffer.
    ReplacedEntries[k] = {IDS_IMAGE_FIRST + k, ReplacedNames[k].c_str(), ReplacedTexts[k].c_str()};
  }
  // Switched last, when all six entries are filled; until then lookups still go through the
  // previous table.
  FirmwareInUse = &ReplacedFirmware;
}
