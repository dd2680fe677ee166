#include "sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "temp_name.h"
#include "test_paths.h"
#include "whole_file.h"

extern char** environ;

namespace {

// The first line the simulator writes, its slave's path, as soon as it comes; empty when
// it ended or said nothing within `ms`.
std::string FirstLine(int fd, int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::string line;
  char c = 0;
  while (line.empty() || line.back() != '\n') {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd entry = {fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) return "";
    if (::read(fd, &c, 1) != 1) return "";
    line += c;
  }
  line.pop_back();
  return line;
}

}  // namespace

bool SpawnSim(const std::vector<std::string>& options, int& pid, std::string& slavePath) {
  std::vector<std::string> args = {test_paths::Simulator};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int named[2];
  if (::pipe2(named, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, named[1], STDOUT_FILENO);
  // A session of its own: the kernel shares the cores out between sessions first, so in the
  // test's session, beside every other process of the test and any busy neighbour started
  // from the same shell, the simulator would get a sliver of a core.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  int started = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(named[1]);
  if (started != 0) {
    ::close(named[0]);
    pid = -1;
    return false;
  }
  // It reads the six images before it names its terminal on its standard output, the one
  // line it writes there: seconds on a loaded machine. A simulator that never names one is
  // ended, not left to hold the test's output open. One that named it and ended at once is
  // still started: its case judges how it ended.
  slavePath = FirstLine(named[0], 60000);
  ::close(named[0]);
  if (!slavePath.empty()) return true;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
  return false;
}

bool StartSim(SimProcess& sim, const std::vector<std::string>& options, bool fast) {
  sim.reportPath = TempName(".json");
  std::vector<std::string> args = {"--report", sim.reportPath, "--expect-dir",
                                   test_paths::FirmwareDir, "--timeout", "300"};
  if (fast) {
    args.push_back("--fast");
    ::setenv("KT90_WIRE_PACING", "off", 1);
  } else {
    ::unsetenv("KT90_WIRE_PACING");
  }
  args.insert(args.end(), options.begin(), options.end());
  return SpawnSim(args, sim.pid, sim.slavePath);
}

bool StopSim(SimProcess& sim) {
  if (sim.pid > 0) {
    ::kill(sim.pid, SIGTERM);
    int status;
    ::waitpid(sim.pid, &status, 0);
    sim.pid = -1;
  }
  sim.report = ReadWholeFile(sim.reportPath);
  ::unlink(sim.reportPath.c_str());
  return !sim.report.empty();
}

std::string ReportField(const std::string& report, const std::string& key) {
  std::size_t at = report.find("\"" + key + "\"");
  if (at == std::string::npos) return "";
  at = report.find(':', at);
  if (at == std::string::npos) return "";
  ++at;
  while (at < report.size() && report[at] == ' ') ++at;
  std::size_t end = at;
  if (end < report.size() && report[end] == '"') {
    end = report.find('"', end + 1);
    return end == std::string::npos ? "" : report.substr(at, end - at + 1);
  }
  while (end < report.size() && report[end] != ',' && report[end] != '}' && report[end] != '\n')
    ++end;
  return report.substr(at, end - at);
}

bool OnlyTheCheckWasSkipped(const std::string& report) {
  return UnexplainedProblems(report, {"AAT*VER2 out of order"}).empty();
}

int ReportCount(const std::string& report, const std::string& text) {
  int count = 0;
  for (std::size_t at = report.find(text); at != std::string::npos;
       at = report.find(text, at + text.size()))
    ++count;
  return count;
}

std::vector<std::string> ReportProblems(const std::string& report) {
  std::vector<std::string> problems;
  std::size_t at = report.find("\"problems\": [");
  if (at == std::string::npos) return problems;
  std::string item;
  bool inside = false;
  for (std::size_t i = report.find('[', at) + 1; i < report.size(); ++i) {
    char c = report[i];
    if (!inside && c == ']') break;
    if (inside && c == '\\') {
      item += report.substr(i, 2);
      ++i;
    } else if (c == '"') {
      if (inside) problems.push_back(item);
      item.clear();
      inside = !inside;
    } else if (inside) {
      item += c;
    }
  }
  return problems;
}

std::vector<std::string> UnexplainedProblems(const std::string& report,
                                             const std::vector<std::string>& explained) {
  std::vector<std::string> left;
  for (const std::string& problem : ReportProblems(report)) {
    bool known = false;
    for (const std::string& reason : explained) known = known || problem.find(reason) != std::string::npos;
    if (!known) left.push_back(problem);
  }
  return left;
}

std::vector<std::string> HeardCommands(const std::string& report) {
  std::vector<std::string> commands;
  const std::string key = "\"text\": \"";
  std::size_t begin = report.find("\"commands\": [");
  std::size_t end = report.find("\n  ]", begin);
  if (begin == std::string::npos || end == std::string::npos) return commands;
  for (std::size_t at = report.find(key, begin); at < end; at = report.find(key, at + 1)) {
    std::size_t start = at + key.size();
    commands.push_back(report.substr(start, report.find('"', start) - start));
  }
  return commands;
}

long ReceivedImageBytes(const std::string& report) {
  long total = 0;
  for (const std::string key : {"\"lines\": ", "\"line_bytes\": "}) {
    for (std::size_t at = report.find(key); at != std::string::npos; at = report.find(key, at + 1))
      total += std::atol(report.c_str() + at + key.size());
  }
  return total;
}
