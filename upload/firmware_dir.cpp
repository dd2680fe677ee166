/*
 * Loads a complete image set from a folder and puts it in use only after every image has passed.
 * LoadFirmwareDir lists the folder once, then finds, reads and checks one image after another
 * against that listing. The first refusal fills the shared fault through RefuseSet, whose false
 * result travels back up the chain of calls. Texts gather in a local array until the loop ends, so
 * a refused set leaves the images in use alone.
 */
#include "firmware_dir.h"

#include <vector>

#include "firmware_files.h"
#include "firmware_images.h"
#include "firmware_info.h"
#include "hex_validate.h"

namespace {

// True from the start because no folder has been loaded yet; only a successful load changes it.
bool LoadedAreEmbedded = true;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only ASCII letters fold: the names sought are ASCII, and a byte of a longer UTF-8
// character never equals one of them.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == FolderSeparator) return folder + name;
  return folder + FolderSeparator + name;
}

// The folder's entry named `wanted` whatever its case; two such entries are a fault, as
// either could be the one meant.
bool FindFile(const std::string& folder, const std::vector<std::string>& entries,
              const std::string& wanted, std::string& path, FirmwareDirFault& fault) {
  std::string found;
  bool twice = false;
  for (const std::string& entry : entries) {
    if (!SameNameIgnoringCase(entry, wanted)) continue;
    // Must run before `found` is overwritten: with UDATA9.hex and udata9.HEX present, the second
    // match sees the first one's name and sets `twice`.
    twice = twice || !found.empty();
    found = entry;
  }
  if (twice) return RefuseSet(fault, FolderFault::Twice, folder);
  if (found.empty()) return RefuseSet(fault, FolderFault::Missing, Join(folder, wanted));
  path = Join(folder, found);
  return true;
}

bool CheckImage(const std::string& path, const std::string& bytes, FirmwareDirFault& fault) {
  HexCheckResult result;
  if (CheckHexImage(bytes.data(), bytes.size(), result)) return true;
  // RefuseSet does not touch the line number, so it is stored separately here.
  fault.line = result.fault_line;
  return RefuseSet(fault, FolderFault::Invalid, path, result.fault);
}

bool LoadImage(const std::string& folder, const std::vector<std::string>& entries, int k,
               std::string& text, FirmwareDirFault& fault) {
  // Name and line are set before any step can fail, since FaultLine may need the name and
  // RefuseSet fills in neither.
  fault.name = ImageName(k) + ".hex";
  fault.line = 0;
  std::string path;
  // The order matters: finding supplies the path, reading supplies the bytes to check, and &&
  // stops at the first step that has filled `fault`.
  return FindFile(folder, entries, fault.name, path, fault) &&
         ReadRegularFile(path, FirmwareFileLimit, text, fault) && CheckImage(path, text, fault);
}

}  // namespace

bool RefuseSet(FirmwareDirFault& fault, FolderFault kind, const std::string& path,
               const std::string& detail) {
  fault.kind = kind;
  fault.path = path;
  fault.detail = detail;
  return false;
}

bool LoadFirmwareDir(const std::string& folder, FirmwareDirFault& fault) {
  std::vector<std::string> entries;
  std::string error;
  // Clears whatever an earlier attempt left in the caller's fault.
  fault = FirmwareDirFault{};
  if (!ListFolder(folder, entries, error))
    return RefuseSet(fault, FolderFault::Unreadable, folder, error);
  std::string texts[ImageCount];
  bool sameAsEmbedded = true;
  for (int k = 0; k < ImageCount; ++k) {
    if (!LoadImage(folder, entries, k, texts[k], fault)) return false;
    const char* embedded = OpenImage(k);
    // One differing or absent embedded image makes this false for the rest of the loop. The
    // comparison covers the whole text, so even a changed line ending counts as different.
    sameAsEmbedded = sameAsEmbedded && embedded != nullptr && texts[k] == embedded;
  }
  // Reached only with all the texts valid, so old and new images are never mixed.
  ReplaceImageTexts(texts);
  LoadedAreEmbedded = sameAsEmbedded;
  return true;
}

// Only an Invalid fault carries a line number, as in "fw/UDATA9.hex:12: reason".
std::string FaultLine(const FirmwareDirFault& fault) {
  switch (fault.kind) {
    case FolderFault::Unreadable: return fault.path + ": " + fault.detail;
    case FolderFault::Missing: return fault.path + ": firmware image missing";
    case FolderFault::Twice: return fault.path + ": more than one file is named " + fault.name;
    case FolderFault::NotRegular: return fault.path + ": not a regular file";
    case FolderFault::TooLarge:
      return fault.path + ": larger than any firmware image (" + fault.detail + ")";
    case FolderFault::Invalid:
      return fault.path + ":" + std::to_string(fault.line) + ": " + fault.detail;
  }
  return fault.path;
}

bool FolderHasAnImage(const std::string& folder) {
  std::vector<std::string> entries;
  std::string error;
  // A folder that cannot be listed counts as holding no image, and the reason is dropped.
  if (!ListFolder(folder, entries, error)) return false;
  for (const std::string& entry : entries) {
    for (int k = 0; k < ImageCount; ++k) {
      if (SameNameIgnoringCase(entry, ImageName(k) + ".hex")) return true;
    }
  }
  return false;
}

bool StandInImagesInUse() { return FirmwareIsStandIn() && LoadedAreEmbedded; }
