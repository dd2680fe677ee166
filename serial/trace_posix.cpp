/*
 * Creates, writes and closes the trace file through POSIX calls, turning errno into words on
 * failure. A new file is tried first, and only a name that already exists goes through the
 * ownership and type checks before it is emptied.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "trace_file.h"

namespace {

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// An existing file is reused only when it is a plain file of ours; O_NOFOLLOW refuses a
// symbolic link in the last place, and the checks refuse a hard link to someone's file.
int OpenExisting(const char* path, std::string& error) {
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no reader. O_TRUNC is left out
  // because the file may be emptied only after the checks below.
  int fd = ::open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = SystemError(path);
    return -1;
  }
  struct stat facts;
  if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_uid != ::geteuid() ||
      facts.st_nlink != 1) {
    error = std::string(path) + ": exists and is not a plain file of this user";
  } else if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, 0) != 0) {
    // The words are built before the close below, which could change errno.
    error = SystemError(path);
  } else {
    return fd;
  }
  ::close(fd);
  return -1;
}

int CreateTraceFile(const char* path, std::string& error) {
  int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  if (errno == EEXIST) return OpenExisting(path, error);
  error = SystemError(path);
  return -1;
}

// A write may take only part of the text: if 60 of 100 bytes go out, the next call starts at byte
// 60. An interrupted call is simply repeated.
bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool TraceFileCreate(const char* path, OsFileHandle& file, std::string& error) {
  file = CreateTraceFile(path, error);
  return file >= 0;
}

bool TraceFileWrite(OsFileHandle file, const std::string& text, std::string& error) {
  if (WriteAll(file, text)) return true;
  error = SystemError("the trace");
  return false;
}

bool TraceFileClose(OsFileHandle file, std::string& error) {
  if (::close(file) == 0) return true;
  error = SystemError("the trace");
  return false;
}
