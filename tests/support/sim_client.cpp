/*
 * Runs the simulator as a child process and talks to it over the slave side of its terminal.
 * LaunchSim fills in the pid and the slave's path, OpenPort needs that path, and sending and
 * receiving need the port it opens. The port is non-blocking, so waiting is done in poll. Both
 * ways of receiving share one loop and differ only in the condition that stops it.
 */
#include "sim_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim_process.h"
#include "speed_codes.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int StopMs = 10000;

// Never negative, because poll takes a negative time-out as waiting without end. Less than a whole
// millisecond counts as 0.
int MsLeft(Clock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads from fd into text until the predicate holds or the time is up.
template <typename Done>
void Collect(int fd, std::string& text, int ms, Done done) {
  Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
  while (!done(text)) {
    int left = MsLeft(until);
    if (left == 0) return;
    pollfd watch = {fd, POLLIN, 0};
    // A time-out or an interrupted poll goes round again, and the time left then decides.
    if (::poll(&watch, 1, left) <= 0) continue;
    char buffer[4096];
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    // End of file or a read error ends the collecting early; the text keeps what came before.
    if (count <= 0) return;
    text.append(buffer, static_cast<std::size_t>(count));
  }
}

// An end by a signal has no exit status and gives -1.
int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

bool LaunchSim(SimRun& sim, const std::vector<std::string>& options) {
  // A folder made earlier, as SimTest does in SetUp, is kept and used.
  if (sim.folder.empty() && !MakeScratchFolder(sim)) return false;
  std::vector<std::string> words = {"--report", sim.folder + "/report.json"};
  words.insert(words.end(), options.begin(), options.end());
  return SpawnSim(words, sim.pid, sim.slavePath);
}

void CleanUpSim(SimRun& sim) {
  ClosePort(sim);
  // The process is killed and reaped before its folder goes, so it can't write a report into a
  // folder being removed.
  if (sim.pid > 0) {
    ::kill(sim.pid, SIGKILL);
    ::waitpid(sim.pid, nullptr, 0);
    sim.pid = -1;
  }
  if (!sim.folder.empty()) std::filesystem::remove_all(sim.folder);
  sim.folder.clear();
}

bool OpenPort(SimRun& sim, unsigned speed) {
  sim.port = ::open(sim.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (sim.port < 0) return false;
  termios settings;
  if (::tcgetattr(sim.port, &settings) != 0) return false;
  ::cfmakeraw(&settings);
  // CLOCAL ignores the modem control lines and CREAD turns the receiver on.
  settings.c_cflag |= CLOCAL | CREAD;
  if (::tcsetattr(sim.port, TCSANOW, &settings) != 0) return false;
  return SetPortSpeed(sim, speed);
}

void ClosePort(SimRun& sim) {
  if (sim.port >= 0) ::close(sim.port);
  sim.port = -1;
}

bool SetPortSpeed(SimRun& sim, unsigned speed) {
  termios settings;
  // B0 is refused before the port is touched: as a line speed it means hanging up.
  if (SpeedCode(speed) == B0 || ::tcgetattr(sim.port, &settings) != 0) return false;
  return ::cfsetspeed(&settings, SpeedCode(speed)) == 0 &&
         ::tcsetattr(sim.port, TCSANOW, &settings) == 0;
}

bool SendText(SimRun& sim, const std::string& bytes) {
  std::size_t done = 0;
  Clock::time_point until = Clock::now() + std::chrono::milliseconds(StopMs);
  while (done < bytes.size()) {
    ssize_t count = ::write(sim.port, bytes.data() + done, bytes.size() - done);
    if (count > 0) done += static_cast<std::size_t>(count);
    if (count > 0 || MsLeft(until) == 0) continue;
    pollfd watch = {sim.port, POLLOUT, 0};
    ::poll(&watch, 1, MsLeft(until));
  }
  return done == bytes.size();
}

std::string ReceiveUntil(SimRun& sim, const std::string& wanted, int ms) {
  std::string text;
  Collect(sim.port, text, ms, [&wanted](const std::string& got) {
    // An empty string is found in any text, so without the first test a wait for silence would end
    // at once instead of listening for the full time.
    return !wanted.empty() && got.find(wanted) != std::string::npos;
  });
  return text;
}

std::string ReceiveCount(SimRun& sim, std::size_t count, int ms) {
  std::string text;
  Collect(sim.port, text, ms, [count](const std::string& got) { return got.size() >= count; });
  return text;
}

// Waited for in the system: the simulator's pidfd turns readable as it ends.
int AwaitSimExit(SimRun& sim, int ms) {
  // The pidfd lets poll wait for the exit with a time-out, which waitpid doesn't offer. It doesn't
  // reap the child, so waitpid still follows.
  int ended = static_cast<int>(::syscall(SYS_pidfd_open, sim.pid, 0));
  if (ended < 0) return -1;
  pollfd entry = {ended, POLLIN, 0};
  bool exited = ::poll(&entry, 1, ms) == 1;
  ::close(ended);
  int status = 0;
  // After a time-out the pid stays set, so that CleanUpSim can still kill the simulator.
  if (!exited || ::waitpid(sim.pid, &status, 0) != sim.pid) return -1;
  // Once reaped, the number may pass to another process; -1 keeps later calls from signalling it.
  sim.pid = -1;
  return ExitStatus(status);
}

int TerminateSim(SimRun& sim) {
  if (sim.pid <= 0 || ::kill(sim.pid, SIGTERM) != 0) return -1;
  return AwaitSimExit(sim, StopMs);
}
