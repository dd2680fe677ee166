/*
 * Lists folders and reads regular files through POSIX calls for the firmware folder's rules.
 * ReadRegularFile opens first and then questions the descriptor, so type, size and content all
 * belong to the same file even if the path is renamed meanwhile. Failures go into `fault` before
 * the descriptor is closed, while errno still holds their cause.
 */
#include "firmware_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// is otherwise private to its file.
const char FolderSeparator = '/';

namespace {

bool Unreadable(const std::string& path, FirmwareDirFault& fault) {
  return RefuseSet(fault, FolderFault::Unreadable, path, std::strerror(errno));
}

// At most `limit` bytes; a file that grew past it since its size was read is refused
// once the limit is passed.
bool ReadBounded(int fd, const std::string& path, std::size_t limit, std::string& bytes,
                 FirmwareDirFault& fault) {
  char chunk[65536];
  for (;;) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Unreadable(path, fault);
    if (got == 0) return true;
    bytes.append(chunk, static_cast<std::size_t>(got));
    // With a limit of 100, the hundredth byte passes and the next one refuses the file.
    if (bytes.size() > limit)
      return RefuseSet(fault, FolderFault::TooLarge, path,
                       "over " + std::to_string(limit) + " bytes");
  }
}

}  // namespace

bool ListFolder(const std::string& folder, std::vector<std::string>& names, std::string& error) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    // Holds the system's words alone; the caller adds the folder when it builds its fault.
    error = std::strerror(errno);
    return false;
  }
  while (dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return true;
}

bool ReadRegularFile(const std::string& path, std::size_t limit, std::string& bytes,
                     FirmwareDirFault& fault) {
  // O_NONBLOCK: opening a FIFO by that name must not wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Unreadable(path, fault);
  struct stat status {};
  bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  if (!ok) RefuseSet(fault, FolderFault::NotRegular, path);
  // Skipped once `ok` is false, so a NotRegular fault is not replaced by TooLarge.
  if (ok && static_cast<unsigned long long>(status.st_size) > limit)
    ok = RefuseSet(fault, FolderFault::TooLarge, path, std::to_string(status.st_size) + " bytes");
  ok = ok && ReadBounded(fd, path, limit, bytes, fault);
  ::close(fd);
  return ok;
}
