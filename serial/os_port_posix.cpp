#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os_port.h"

namespace {

// How long the reader may wait in poll() for the first byte: it returns the moment a
// byte arrives, so the reader is as quick as one that spins, and an idle reader leaves
// the cores to the rest.
constexpr int WaitForInputMs = 2;

speed_t SpeedCode(unsigned baud) {
  switch (baud) {
    case 38400: return B38400;
    case 115200: return B115200;
    default: return B0;
  }
}

std::string Describe(int code) {
  if (code == EWOULDBLOCK || code == EBUSY) return "the port is in use by another program";
  return std::strerror(code);
}

}  // namespace

bool OsOpenPort(const char* name, OsPortHandle& handle, std::string& error) {
  handle = NoPortHandle;
  int fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = Describe(errno);
    return false;
  }
  termios probe;
  if (::tcgetattr(fd, &probe) != 0) {
    error = "not a serial port";
    ::close(fd);
    return false;
  }
  // TIOCEXCL keeps other users out; root passes it, so the lock is what keeps a second
  // instance of this tool out.
  ::ioctl(fd, TIOCEXCL);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = Describe(errno);
    ::close(fd);
    return false;
  }
  error.clear();
  handle = fd;
  return true;
}

bool OsReadLineConfig(OsPortHandle handle, LineConfig& config) {
  return ::tcgetattr(handle, &config) == 0;
}

bool OsApplyLine(OsPortHandle handle, LineConfig& config, unsigned baud) {
  speed_t speed = SpeedCode(baud);
  if (speed == B0) return false;
  ::cfmakeraw(&config);
  config.c_cflag |= CLOCAL | CREAD;
  config.c_cflag &= ~(CSIZE | PARENB);
  config.c_cflag |= CS8;
  config.c_iflag &= ~(INPCK | IXON | IXOFF);
  config.c_cc[VMIN] = 0;
  config.c_cc[VTIME] = 0;
  if (::cfsetspeed(&config, speed) != 0) return false;
  return ::tcsetattr(handle, TCSANOW, &config) == 0;
}

bool OsSetReaderTimeouts(OsPortHandle handle) {
  // VMIN 0, VTIME 0 (set with the line): a read returns what the driver holds at once,
  // well inside the 50 ms + 5 ms a byte the reader allows.
  return handle != NoPortHandle;
}

bool OsBytesWaiting(OsPortHandle handle, std::uint32_t& count, std::uint32_t& errors) {
  count = 0;
  errors = 0;
  pollfd entry{handle, POLLIN, 0};
  int ready = ::poll(&entry, 1, WaitForInputMs);
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  if (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) {
    // The other end hung up: nothing will arrive; do not spin on the hang-up.
    errors = 1;
    ::usleep(WaitForInputMs * 1000);
  }
  int waiting = 0;
  if (::ioctl(handle, FIONREAD, &waiting) != 0) return false;
  count = waiting > 0 ? static_cast<std::uint32_t>(waiting) : 0;
  return true;
}

void OsClearErrors(OsPortHandle) {
  // termios keeps no sticky error state to clear; line errors arrive as bytes.
}

bool OsRead(OsPortHandle handle, std::uint8_t* bytes, std::uint32_t count, std::uint32_t& got) {
  got = 0;
  ssize_t n = ::read(handle, bytes, count);
  if (n < 0) return false;
  got = static_cast<std::uint32_t>(n);
  return true;
}

bool OsWrite(OsPortHandle handle, const std::uint8_t* bytes, std::uint32_t count) {
  if (handle == NoPortHandle) return false;
  std::uint32_t done = 0;
  while (done < count) {
    ssize_t n = ::write(handle, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::uint32_t>(n);
  }
  return ::tcdrain(handle) == 0 || errno == ENOTTY || errno == EINVAL;
}

void OsPurgeInput(OsPortHandle handle) { ::tcflush(handle, TCIFLUSH); }

void OsClosePort(OsPortHandle handle) {
  if (handle == NoPortHandle) return;
  // The exclusive mode outlives this descriptor while anyone else holds the device open.
  ::ioctl(handle, TIOCNXCL);
  ::flock(handle, LOCK_UN);
  ::close(handle);
}
