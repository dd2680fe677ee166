/*
 * Starts a child per port with a pipe as its standard output, splits what it writes into lines for
 * a callback and reaps it when the pipe ends. `running` is set in StartChild and cleared in Reap.
 * SIGTERM does not clear it: a stopped child counts as running until ReadChild meets the end of
 * its output.
 */
#include "station_children.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Does not return: if the exec fails the child exits with 127, which Reap records as
// "no-end-record".
void BecomeChild(int out, const std::string& program, const std::vector<std::string>& arguments) {
  ::setpgid(0, 0);
  int devnull = ::open("/dev/null", O_RDWR);
  ::dup2(devnull, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(devnull, STDERR_FILENO);
  // The station's own handlers and blocked signals are no child's.
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  std::vector<std::string> args = {program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  // Points into `args`, which must not change from here to the exec.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

void Reap(StationPortRecord& port) {
  int status = 0;
  while (::waitpid(port.pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::close(port.records);
  port.records = -1;
  port.running = false;
  // A child that died without its end record says so by its status alone.
  if (!port.endTold) {
    // A death by signal is given as shells give it: SIGTERM, number 15, makes 143.
    port.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    port.reason = WIFEXITED(status) ? "no-end-record" : "crashed";
  }
}

}  // namespace

bool StartChild(StationPortRecord& port, const std::string& program,
                const std::vector<std::string>& arguments) {
  int out[2];
  // Close-on-exec keeps the station's read ends out of later children; the dup2 copy on standard
  // output does not carry the flag.
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  int pid = ::fork();
  if (pid < 0) {
    ::close(out[0]);
    ::close(out[1]);
    return false;
  }
  if (pid == 0) BecomeChild(out[1], program, arguments);
  ::close(out[1]);
  port.pid = pid;
  port.records = out[0];
  port.flashed = true;
  port.running = true;
  return true;
}

void ReadChild(StationPortRecord& port, void (*onRecord)(StationPortRecord&, const std::string&)) {
  char chunk[4096];
  ssize_t n = ::read(port.records, chunk, sizeof chunk);
  if (n < 0 && errno == EINTR) return;
  if (n <= 0) {
    Reap(port);
    return;
  }
  port.partial.append(chunk, static_cast<std::size_t>(n));
  // One read may bring several records or a piece of one; an unfinished tail stays in `partial`
  // for the next read.
  for (std::size_t end; (end = port.partial.find('\n')) != std::string::npos;) {
    std::string line = port.partial.substr(0, end);
    port.partial.erase(0, end + 1);
    onRecord(port, line);
  }
}

void StopChildren() {
  for (StationPortRecord& port : StationPorts)
    if (port.running) ::kill(port.pid, SIGTERM);
}

bool ChildrenRunning() {
  for (const StationPortRecord& port : StationPorts)
    if (port.running) return true;
  return false;
}
