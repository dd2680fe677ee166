#include "port_holder.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace {

bool Take(int fd, Hold how) {
  switch (how) {
    case Hold::Plainly: return true;
    case Hold::WithLock: return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    case Hold::Exclusively: return ::ioctl(fd, TIOCEXCL) == 0;
  }
  return false;
}

// In the forked holder: only system calls, as in any child of a process with threads. Its
// standard input is the release pipe and its standard output the readiness pipe; nothing
// else of the test's is kept, so that it holds no other device.
[[noreturn]] void BeHolder(const std::string& device, Hold how) {
  ::close_range(STDERR_FILENO + 1, UINT_MAX, 0);
  ::prctl(PR_SET_NAME, HolderName);
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  char ready = fd >= 0 && Take(fd, how) ? '1' : '0';
  if (::write(STDOUT_FILENO, &ready, 1) != 1 || ready != '1') ::_exit(1);
  char ignored;
  while (::read(STDIN_FILENO, &ignored, 1) > 0) {
  }
  ::_exit(0);
}

// The twin's instance: its folder and, in it, the terminal that has the port's number.
struct TwinInstance {
  std::string folder, ptmx, terminal;
  unsigned number = 0;
};

// In the forked holder, as BeHolder: opens its instance's terminals in turn (each instance
// numbers them from 0) up to the one with the port's number, and holds that one.
[[noreturn]] void BeTwinHolder(const TwinInstance& twin) {
  ::close_range(STDERR_FILENO + 1, UINT_MAX, 0);
  ::prctl(PR_SET_NAME, HolderName);
  bool made = ::unshare(CLONE_NEWNS) == 0 &&
              ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
              ::mount("devpts", twin.folder.c_str(), "devpts", 0, "newinstance,ptmxmode=0600") == 0;
  unsigned number = 0;
  int unlock = 0;
  while (made) {
    int master = ::open(twin.ptmx.c_str(), O_RDWR | O_NOCTTY);
    made = master >= 0 && ::ioctl(master, TIOCGPTN, &number) == 0 && number <= twin.number &&
           ::ioctl(master, TIOCSPTLCK, &unlock) == 0;
    if (made && number == twin.number) break;
  }
  int fd = made ? ::open(twin.terminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK) : -1;
  char ready = fd >= 0 ? '1' : '0';
  if (::write(STDOUT_FILENO, &ready, 1) != 1 || ready != '1') ::_exit(1);
  char ignored;
  while (::read(STDIN_FILENO, &ignored, 1) > 0) {
  }
  ::_exit(0);
}

// Forks a holder that runs `be` with the release pipe as its standard input and the
// readiness pipe as its standard output; true once it says it holds what it was to.
template <typename Be>
bool StartHolder(PortHolder& holder, Be be) {
  int ready[2], release[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return false;
  if (::pipe2(release, O_CLOEXEC) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return false;
  }
  holder.pid = ::fork();
  if (holder.pid == 0) {
    ::dup2(release[0], STDIN_FILENO);
    ::dup2(ready[1], STDOUT_FILENO);
    be();
  }
  ::close(ready[1]);
  ::close(release[0]);
  holder.release = release[1];
  char answer = '0';
  bool held = holder.pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == '1';
  ::close(ready[0]);
  if (!held) ReleasePort(holder);
  return held;
}

}  // namespace

bool HoldPort(PortHolder& holder, const std::string& device, Hold how) {
  return StartHolder(holder, [&] { BeHolder(device, how); });
}

bool HoldTwinTerminal(PortHolder& holder, const std::string& device) {
  const std::string pts = "/dev/pts/";
  if (device.rfind(pts, 0) != 0) return false;
  TwinInstance twin;
  twin.number = static_cast<unsigned>(std::strtoul(device.c_str() + pts.size(), nullptr, 10));
  char folder[] = "/tmp/kt90-devpts-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return false;
  twin.folder = folder;
  twin.ptmx = twin.folder + "/ptmx";
  twin.terminal = twin.folder + "/" + std::to_string(twin.number);
  bool held = StartHolder(holder, [&] { BeTwinHolder(twin); });
  // The holder's mount is its own; what it opened stays open once the folder has gone.
  ::rmdir(folder);
  return held;
}

void ReleasePort(PortHolder& holder) {
  if (holder.release >= 0) ::close(holder.release);
  holder.release = -1;
  if (holder.pid > 0) ::waitpid(holder.pid, nullptr, 0);
  holder.pid = -1;
}

std::string HolderNamed(const PortHolder& holder) {
  return std::string(HolderName) + " (pid " + std::to_string(holder.pid) + ")";
}
