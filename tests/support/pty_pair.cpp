/*
 * Opens a pseudo-terminal and works it from the master side, the slave being known here only by
 * its path. Reads wait in poll first, so a silent slave costs a time-out and not a blocked test.
 * Settings go through the master's descriptor too, which is why the speed can be read without
 * opening the slave.
 */
#include "pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "speed_codes.h"

bool OpenPtyPair(PtyPair& pty) {
  pty.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.master < 0 || ::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0) return false;
  pty.slavePath = ::ptsname(pty.master);
  termios raw;
  if (::tcgetattr(pty.master, &raw) != 0) return false;
  ::cfmakeraw(&raw);
  return ::tcsetattr(pty.master, TCSANOW, &raw) == 0;
}

void ClosePtyPair(PtyPair& pty) {
  if (pty.master >= 0) ::close(pty.master);
  pty.master = -1;
}

std::string ReadMaster(const PtyPair& pty, std::size_t count, int timeoutMs) {
  std::string got;
  // The time-out starts anew for each chunk, and a chunk is taken whole: asked for 10 bytes with
  // 12 waiting, it returns 12.
  while (got.size() < count) {
    pollfd entry{pty.master, POLLIN, 0};
    if (::poll(&entry, 1, timeoutMs) <= 0) break;
    char chunk[256];
    ssize_t n = ::read(pty.master, chunk, sizeof chunk);
    if (n <= 0) break;
    got.append(chunk, static_cast<std::size_t>(n));
  }
  return got;
}

std::string HearMaster(const PtyPair& pty, int timeoutMs) {
  pollfd entry{pty.master, POLLIN, 0};
  if (::poll(&entry, 1, timeoutMs) <= 0) return "";
  char chunk[256];
  ssize_t n = ::read(pty.master, chunk, sizeof chunk);
  if (n > 0) return std::string(chunk, static_cast<std::size_t>(n));
  // Polling no descriptors is a plain sleep. Without it a caller that loops, as Play does, would
  // spin while the slave is closed.
  if (n < 0 && errno == EIO) ::poll(nullptr, 0, timeoutMs);
  return "";
}

void WriteMaster(const PtyPair& pty, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes; the next one resumes after them.
    ssize_t n = ::write(pty.master, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

unsigned SlaveSpeed(const PtyPair& pty) {
  termios seen;
  if (::tcgetattr(pty.master, &seen) != 0) return 0;
  return SpeedBps(cfgetospeed(&seen));
}
