#include "port_holder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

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

}  // namespace

bool HoldPort(PortHolder& holder, const std::string& device, Hold how) {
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
    BeHolder(device, how);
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

void ReleasePort(PortHolder& holder) {
  if (holder.release >= 0) ::close(holder.release);
  holder.release = -1;
  if (holder.pid > 0) ::waitpid(holder.pid, nullptr, 0);
  holder.pid = -1;
}

std::string HolderNamed(const PortHolder& holder) {
  return std::string(HolderName) + " (pid " + std::to_string(holder.pid) + ")";
}
