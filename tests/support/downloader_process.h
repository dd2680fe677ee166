// kt90rx-downloader as a child process of a test, its output captured.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct DownloaderRun {
  int exitStatus = -1;
  std::string output;  // standard output and standard error together
  std::string errors;  // standard error alone, when it was kept apart
};

// Every run is "--port PORT --allow-stand-in" (no --port for an empty PORT) and then its
// own arguments: the test builds
// carry the stand-in images, which the program flashes only with that consent.
struct DownloaderArguments {
  DownloaderArguments() = default;
  DownloaderArguments(std::vector<std::string> arguments, bool consent = true)
      : extra(std::move(arguments)), allowStandIn(consent) {}

  std::vector<std::string> extra;
  bool allowStandIn = true;  // false only where the refusal itself is tested
  // More of the program's environment, each "NAME=value" (a preloaded driver model).
  std::vector<std::string> environment;
  // Once the output holds `signalWhen`, `signal` is sent to the program once.
  std::string signalWhen;
  int signal = 0;
  // Standard error goes to `errors` instead of `output` (not on a terminal).
  bool errorsApart = false;
};

// Runs the program on `port` with standard input from /dev/null. When `interruptWhen`
// appears in its output, SIGINT is sent once.
DownloaderRun RunDownloader(const std::string& port, const std::string& interruptWhen = "");
DownloaderRun RunDownloader(const std::string& port, const DownloaderArguments& arguments);

// Runs it on a terminal of its own (a pseudo-terminal), typing `keys[i]` once the output
// holds `prompts[i]`.
DownloaderRun RunDownloaderOnTerminal(const std::string& port, const char* const prompts[],
                                      const char* const keys[], int steps);
DownloaderRun RunDownloaderOnTerminal(const std::string& port, const DownloaderArguments& arguments,
                                      const char* const prompts[], const char* const keys[],
                                      int steps);
