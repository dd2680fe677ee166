/*
 * Opens and closes the master side of a pseudo-terminal, reads the speed set on the slave, and
 * publishes the slave's path. Failures are reported through an error text built from errno.
 */
#include "pty_link.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "speed_codes.h"

namespace {

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

bool OpenPtyLink(PtyLink& link, std::string& error) {
  link.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (link.master < 0) {
    error = SystemError("posix_openpt");
    return false;
  }
  const char* name = nullptr;
  if (::grantpt(link.master) != 0 || ::unlockpt(link.master) != 0 ||
      (name = ::ptsname(link.master)) == nullptr) {
    // The text is built before ClosePtyLink, since closing may change errno.
    error = SystemError("preparing the pseudo-terminal");
    ClosePtyLink(link);
    return false;
  }
  link.slavePath = name;
  int flags = ::fcntl(link.master, F_GETFL);
  // Non-blocking mode makes a read with nothing waiting return at once instead of stalling the
  // simulator.
  if (flags < 0 || ::fcntl(link.master, F_SETFL, flags | O_NONBLOCK) != 0) {
    error = SystemError("posix_openpt");
    ClosePtyLink(link);
    return false;
  }
  return true;
}

void ClosePtyLink(PtyLink& link) {
  if (link.master >= 0) ::close(link.master);
  // The reset makes a second call do nothing, rather than close a descriptor number that may have
  // been reused.
  link.master = -1;
}

unsigned SlaveSpeed(const PtyLink& link) {
  // On Linux the master side reports the slave's settings: what the tool set on its port.
  termios settings;
  if (::tcgetattr(link.master, &settings) != 0) return 0;
  return SpeedBps(::cfgetospeed(&settings));
}

bool PublishSlavePath(const std::string& path, const std::string& file, std::string& error) {
  std::string temporary = file + ".tmp";
  std::FILE* out = std::fopen(temporary.c_str(), "w");
  if (out == nullptr) {
    error = SystemError(temporary.c_str());
    return false;
  }
  bool written = std::fprintf(out, "%s\n", path.c_str()) > 0;
  // fclose stands first so that it runs even after a failed write; buffered data may fail to reach
  // the file only at this point.
  written = std::fclose(out) == 0 && written;
  if (!written || std::rename(temporary.c_str(), file.c_str()) != 0) {
    error = SystemError(file.c_str());
    return false;
  }
  return true;
}
