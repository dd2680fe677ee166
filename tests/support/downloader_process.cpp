#include "downloader_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "test_paths.h"

namespace {

constexpr int RunLimitSeconds = 240;

// Collects what the child writes to `fd` until it ends; `onOutput` may act on it.
template <typename Act>
DownloaderRun Collect(int pid, int fd, Act onOutput) {
  DownloaderRun run;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(RunLimitSeconds);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd entry{fd, POLLIN, 0};
    if (left.count() > 0 && ::poll(&entry, 1, static_cast<int>(left.count())) > 0) {
      char chunk[4096];
      ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n <= 0) break;
      run.output.append(chunk, static_cast<std::size_t>(n));
      onOutput(run.output);
      continue;
    }
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      run.output += "\n<killed: no end within the limit>";
      break;
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ::close(fd);
  return run;
}

// In the child: replaces it with the program.
void ExecDownloader(const std::string& port, const DownloaderArguments& arguments) {
  std::vector<std::string> args = {test_paths::Downloader};
  if (!port.empty()) args.insert(args.end(), {"--port", port});
  if (arguments.allowStandIn) args.push_back("--allow-stand-in");
  args.insert(args.end(), arguments.extra.begin(), arguments.extra.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (const std::string& setting : arguments.environment) {
    std::size_t equals = setting.find('=');
    ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
  }
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// A file that standard error goes to, unlinked at once: only its descriptor is kept.
int ErrorsFile() {
  char path[] = "/tmp/kt90-errors-XXXXXX";
  int fd = ::mkstemp(path);
  if (fd >= 0) ::unlink(path);
  return fd;
}

std::string ReadBack(int fd) {
  std::string text;
  char chunk[4096];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

DownloaderRun Run(const std::string& port, const DownloaderArguments& arguments) {
  int out[2];
  if (::pipe(out) != 0) return {};
  int errors = arguments.errorsApart ? ErrorsFile() : -1;
  int pid = ::fork();
  if (pid == 0) {
    ::setsid();  // cores are shared out by session first (sim_process.cpp)
    int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(errors >= 0 ? errors : out[1], STDERR_FILENO);
    ::close(out[0]);
    ExecDownloader(port, arguments);
  }
  ::close(out[1]);
  bool signalled = arguments.signalWhen.empty();
  DownloaderRun run = Collect(pid, out[0], [&](const std::string& output) {
    if (!signalled && output.find(arguments.signalWhen) != std::string::npos) {
      ::kill(pid, arguments.signal);
      signalled = true;
    }
  });
  if (errors >= 0) run.errors = ReadBack(errors);
  return run;
}

}  // namespace

DownloaderRun RunDownloader(const std::string& port, const std::string& interruptWhen) {
  DownloaderArguments arguments;
  arguments.signalWhen = interruptWhen;
  arguments.signal = SIGINT;
  return Run(port, arguments);
}

DownloaderRun RunDownloader(const std::string& port, const DownloaderArguments& arguments) {
  return Run(port, arguments);
}

DownloaderRun RunDownloaderOnTerminal(const std::string& port, const char* const prompts[],
                                      const char* const keys[], int steps) {
  return RunDownloaderOnTerminal(port, {}, prompts, keys, steps);
}

DownloaderRun RunDownloaderOnTerminal(const std::string& port, const DownloaderArguments& arguments,
                                      const char* const prompts[], const char* const keys[],
                                      int steps) {
  int terminal = -1;
  int pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) ExecDownloader(port, arguments);
  int step = 0;
  std::size_t searchFrom = 0;
  return Collect(pid, terminal, [&](const std::string& output) {
    if (step >= steps) return;
    std::size_t at = output.find(prompts[step], searchFrom);
    if (at == std::string::npos) return;
    searchFrom = at + 1;
    ssize_t ignored = ::write(terminal, keys[step], std::char_traits<char>::length(keys[step]));
    (void)ignored;
    ++step;
  });
}
