/*
 * Loads an image set from a folder with POSIX calls and makes it the firmware in use. Each image
 * is found by name, read within a size limit and validated, and a failing step writes a full
 * message into the caller's `error`. Names and texts stay in local arrays until the last image
 * passes. They then move into the file's static storage, and FirmwareInUse is pointed at the table
 * built over it, so a failure midway changes nothing.
 */
#include "firmware_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "firmware_images.h"
#include "firmware_info.h"
#include "firmware_table_posix.h"
#include "hex_validate.h"
#include "ids.h"

namespace {

// The loaded set; its texts keep their terminating zero (std::string's own).
std::string LoadedNames[ImageCount];
std::string LoadedTexts[ImageCount];
// Entries hold bare pointers into LoadedNames and LoadedTexts, so those strings must stay
// unmodified while the table is in use.
FirmwareEntry LoadedEntries[ImageCount];
const FirmwareTable LoadedFirmware{LoadedEntries, ImageCount};
bool LoadedAreEmbedded = true;

// The folder's entry named `wanted` whatever its case; two such entries are a fault, as
// either could be the one meant.
bool FindFile(const std::string& folder, const std::string& wanted, std::string& path,
              std::string& error) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    error = folder + ": " + std::strerror(errno);
    return false;
  }
  std::string found;
  bool twice = false;
  while (dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, wanted.c_str()) != 0) continue;
    twice = twice || !found.empty();
    // Copies the name, because the next readdir may overwrite the entry it came from.
    found = entry->d_name;
  }
  ::closedir(dir);
  if (found.empty()) error = folder + "/" + wanted + ": firmware image missing";
  // A double match has a non-empty `found`, so this message and the one above exclude each other.
  if (twice) error = folder + ": more than one file is named " + wanted;
  if (found.empty() || twice) return false;
  path = folder + "/" + found;
  return true;
}

// At most FirmwareFileLimit bytes; a longer file is refused once the limit is passed.
bool ReadBounded(int fd, const std::string& path, std::string& bytes, std::string& error) {
  char chunk[65536];
  for (;;) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    // A signal that interrupts the read before any data arrives is no failure; the read is tried
    // again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    if (got == 0) return true;
    bytes.append(chunk, static_cast<std::size_t>(got));
    // Tested after appending, so the string can pass the limit by at most one chunk: 1048576 +
    // 65536 bytes. A file of exactly 1048576 bytes is accepted.
    if (bytes.size() > FirmwareFileLimit) {
      error = path + ": larger than any firmware image (over " +
              std::to_string(FirmwareFileLimit) + " bytes)";
      return false;
    }
  }
}

// A regular file only: a device or a pipe by that name could block or never end.
bool ReadImageFile(const std::string& path, std::string& bytes, std::string& error) {
  // O_NONBLOCK lets a FIFO open at once without a writer, so that the type check below can refuse
  // it.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  if (!ok) error = path + ": not a regular file";
  // The size is looked at only for a regular file, where it means the content's length.
  // ReadBounded still counts, as the file may grow after this check.
  if (ok && static_cast<unsigned long long>(status.st_size) > FirmwareFileLimit) {
    error = path + ": larger than any firmware image (" + std::to_string(status.st_size) +
            " bytes)";
    ok = false;
  }
  ok = ok && ReadBounded(fd, path, bytes, error);
  ::close(fd);
  return ok;
}

bool CheckImage(const std::string& path, const std::string& bytes, std::string& error) {
  HexCheckResult result;
  if (CheckHexImage(bytes.data(), bytes.size(), result)) return true;
  // Gives "fw/UDATA9.hex:12: reason" for a fault on the twelfth line.
  error = path + ":" + std::to_string(result.fault_line) + ": " + result.fault;
  return false;
}

bool LoadImage(const std::string& folder, const std::string& name, std::string& text,
               std::string& error) {
  std::string path;
  // Each step needs the one before it, and && keeps the first failure's message from being
  // overwritten.
  return FindFile(folder, name + ".hex", path, error) && ReadImageFile(path, text, error) &&
         CheckImage(path, text, error);
}

}  // namespace

bool LoadFirmwareDir(const std::string& folder, std::string& error) {
  std::string names[ImageCount];
  std::string texts[ImageCount];
  bool sameAsEmbedded = true;
  for (int k = 0; k < ImageCount; ++k) {
    names[k] = ImageName(k);
    if (!LoadImage(folder, names[k], texts[k], error)) return false;
    const char* embedded = OpenImage(k);
    // An image with no embedded counterpart counts as different, and a single difference settles
    // the result for the whole set.
    sameAsEmbedded = sameAsEmbedded && embedded != nullptr && texts[k] == embedded;
  }
  for (int k = 0; k < ImageCount; ++k) {
    LoadedNames[k] = std::move(names[k]);
    LoadedTexts[k] = std::move(texts[k]);
    // The pointers are taken after the moves: a short string keeps its characters inside the
    // object, so a pointer into the local array would dangle once this function returns.
    LoadedEntries[k] = {IDS_IMAGE_FIRST + k, LoadedNames[k].c_str(), LoadedTexts[k].c_str()};
  }
  LoadedAreEmbedded = sameAsEmbedded;
  // Switched last, when all the entries it leads to are filled.
  FirmwareInUse = &LoadedFirmware;
  return true;
}

bool StandInImagesInUse() { return FirmwareIsStandIn() && LoadedAreEmbedded; }
