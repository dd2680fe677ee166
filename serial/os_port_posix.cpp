#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "adapter_commands.h"
#include "os_port.h"
#include "port_holders.h"
#include "settings_as_found.h"
#include "speed_codes.h"
#include "wire_pacing.h"

namespace {

// How long the reader may wait in poll() for the first byte: it returns the moment a
// byte arrives, so the reader is as quick as one that spins. An idle reader wakes only
// this often, to see whether it is to stop; a stop waits at most this long for it.
constexpr int WaitForInputMs = 20;
// How long a write may wait for room in the driver before it looks again whether the
// device is still there.
constexpr int WaitForRoomMs = 100;

// A busy port names the programs that hold it, where /proc shows them.
std::string InUseBy(const std::string& holders) {
  return "the port is in use by " + (holders.empty() ? std::string("another program") : holders);
}

std::string Describe(int code, const char* name) {
  if (code != EWOULDBLOCK && code != EBUSY) return std::strerror(code);
  return InUseBy(PortHolders(name));
}

// Root opens a port past another program's exclusive mode; it is still that program's.
bool HeldExclusivelyByOthers(int fd) {
  int exclusive = 0;
  return ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

// A port whose saved settings wait for carrier would block every later blocking read,
// write and close of a line that has none: take the modem lines out of it first.
bool IgnoreCarrier(int fd) {
  termios settings;
  if (::tcgetattr(fd, &settings) != 0) return false;
  if ((settings.c_cflag & CLOCAL) != 0) return true;
  settings.c_cflag |= CLOCAL;
  MarkSettingsChanged(fd);
  return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

bool MakeBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Takes the port for this program alone; false with `error` when another program has it.
bool TakePort(int fd, const char* name, std::string& error) {
  if (HeldExclusivelyByOthers(fd)) {
    error = Describe(EBUSY, name);
    return false;
  }
  // TIOCEXCL keeps other users out; root passes it, so the lock is what keeps a second
  // instance of this tool out.
  if (::ioctl(fd, TIOCEXCL) == 0) MarkExclusiveSet(fd);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = Describe(errno, name);
    return false;
  }
  // A program that opened the port plainly took neither, and root passes the exclusive
  // mode: whoever else has it open would read the adapter's answers. Another user's
  // processes, which /proc does not show us, only the two checks above keep out.
  std::string holders = PortHolders(name);
  if (holders.empty()) return true;
  error = InUseBy(holders);
  return false;
}

bool DeviceGone(short revents) { return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0; }

bool WaitForRoom(int fd) {
  pollfd entry{fd, POLLOUT, 0};
  int ready = ::poll(&entry, 1, WaitForRoomMs);
  if (ready < 0) return errno == EINTR;
  return ready == 0 || !DeviceGone(entry.revents);
}

}  // namespace

bool OsOpenPort(const char* name, OsPortHandle& handle, std::string& error) {
  handle = NoPortHandle;
  // Non-blocking, so that a line without carrier cannot hold the open forever.
  int fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = Describe(errno, name);
    return false;
  }
  termios found;
  if (::tcgetattr(fd, &found) != 0) {
    error = "not a serial port";
    ::close(fd);
    return false;
  }
  KeepSettingsAsFound(fd, found);
  if (!TakePort(fd, name, error)) {
    OsClosePort(fd);
    return false;
  }
  if (!IgnoreCarrier(fd) || !MakeBlocking(fd)) {
    error = Describe(errno, name);
    OsClosePort(fd);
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
  // Only the adapter's two speeds are offered; any other is refused before the line is touched.
  if (baud != adapter::CommandSpeed && baud != adapter::UploadSpeed) return false;
  ::cfmakeraw(&config);
  config.c_cflag |= CLOCAL | CREAD;
  config.c_cflag &= ~(CSIZE | PARENB);
  config.c_cflag |= CS8;
  config.c_iflag &= ~(INPCK | IXON | IXOFF);
  config.c_cc[VMIN] = 0;
  config.c_cc[VTIME] = 0;
  if (::cfsetspeed(&config, SpeedCode(baud)) != 0) return false;
  MarkSettingsChanged(handle);
  // What is still queued goes out at the speed it was written for.
  if (::tcsetattr(handle, TCSADRAIN, &config) != 0) return false;
  PaceWire(handle, baud);
  return true;
}

bool OsSetReaderTimeouts(OsPortHandle handle) {
  // VMIN 0, VTIME 0 (set with the line): a read returns at once with what the driver
  // holds, however many bytes it asked for.
  return handle != NoPortHandle;
}

bool OsBytesWaiting(OsPortHandle handle, std::uint32_t& count, std::uint32_t& errors) {
  count = 0;
  errors = 0;
  pollfd entry{handle, POLLIN, 0};
  int ready = ::poll(&entry, 1, WaitForInputMs);
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  int waiting = 0;
  bool known = ::ioctl(handle, FIONREAD, &waiting) == 0;
  count = known && waiting > 0 ? static_cast<std::uint32_t>(waiting) : 0;
  if (count == 0 && DeviceGone(entry.revents)) {
    // What arrived before the device went away has been read; nothing more will come.
    errors = 1;
    return false;
  }
  return known;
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

// Paced to the wire rather than drained: a UART or USB driver waits for "sent" in
// scheduler ticks, which would cost a tick on every line.
bool OsWrite(OsPortHandle handle, const std::uint8_t* bytes, std::uint32_t count) {
  if (handle == NoPortHandle) return false;
  AwaitWireRoom(handle);
  std::uint32_t done = 0;
  while (done < count) {
    ssize_t n = ::write(handle, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<std::uint32_t>(n);
      NoteHandedOver(handle, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (!WaitForRoom(handle)) return false;
    } else {
      return false;
    }
  }
  return true;
}

void OsDrainOutput(OsPortHandle handle) {
  if (handle == NoPortHandle) return;
  // tcdrain then waits only for the bytes in the UART's own FIFO; on a stalled line it
  // would wait for as long as the line stays stalled.
  if (AwaitWireEmpty(handle)) ::tcdrain(handle);
}

bool OsLineLost(OsPortHandle handle) {
  if (handle == NoPortHandle) return false;
  pollfd entry{handle, 0, 0};
  return ::poll(&entry, 1, 0) == 1 && DeviceGone(entry.revents);
}

void OsPurgeInput(OsPortHandle handle) { ::tcflush(handle, TCIFLUSH); }

void OsClosePort(OsPortHandle handle) {
  if (handle == NoPortHandle) return;
  SettingsAsFound found;
  if (TakeSettingsAsFound(handle, found)) {
    // What was written has left (or the line is lost, and then this fails harmlessly):
    // nothing waits behind the settings going back.
    if (found.changed) ::tcsetattr(handle, TCSANOW, &found.settings);
    // The exclusive mode outlives this descriptor while anyone else holds the device
    // open; a mode another program set is theirs to clear.
    if (found.exclusive) ::ioctl(handle, TIOCNXCL);
  }
  ForgetWire(handle);
  ::flock(handle, LOCK_UN);
  ::close(handle);
}
