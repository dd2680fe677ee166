// kt90rx-downloader as a child process of a test, its output captured.
#pragma once

#include <string>
#include <vector>

struct DownloaderRun {
  int exitStatus = -1;
  std::string output;  // standard output and standard error together
};

// Runs the program on `port` with standard input from /dev/null. When `interruptWhen`
// appears in its output, SIGINT is sent once.
DownloaderRun RunDownloader(const std::string& port, const std::string& interruptWhen = "");

// Runs the program with `arguments` after its name, standard input from /dev/null.
DownloaderRun RunDownloaderWith(const std::vector<std::string>& arguments);

// Runs it on a terminal of its own (a pseudo-terminal), typing `keys[i]` once the output
// holds `prompts[i]`.
DownloaderRun RunDownloaderOnTerminal(const std::string& port, const char* const prompts[],
                                      const char* const keys[], int steps);
