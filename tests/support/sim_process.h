// kt90rx-sim as a child process of a test: started with options, stopped with SIGTERM,
// its JSON report read back.
#pragma once

#include <string>
#include <vector>

struct SimProcess {
  int pid = -1;
  std::string slavePath;
  std::string reportPath;
  std::string report;
};

// Starts kt90rx-sim with `options` as a child of the test, in a session of its own, its
// output thrown away, and waits until it names its pseudo-terminal: the one way every case
// starts a simulator process. Its pid and the slave's path; false (pid -1) when it ended or
// named none.
bool SpawnSim(const std::vector<std::string>& options, int& pid, std::string& slavePath);
// Starts the simulator (expecting the embedded images) with extra options and waits until
// its pseudo-terminal exists. A fast simulator takes bytes as fast as the terminal goes,
// faster than its line speed: there is no wire to pace lines against, so this process and
// the programs it starts get KT90_WIRE_PACING=off. A paced one (`fast` false) takes them
// at the line rate, and pacing stays on.
bool StartSim(SimProcess& sim, const std::vector<std::string>& options, bool fast = true);
// Ends it (SIGTERM unless it already ended) and reads its report; false when there is none.
bool StopSim(SimProcess& sim);

// The raw text of a JSON field's value in the report ("true", "12", "\"text\"").
std::string ReportField(const std::string& report, const std::string& key);
// The report's "problems", each as the report writes it (quotes inside still escaped).
std::vector<std::string> ReportProblems(const std::string& report);
// The problems that hold none of `explained`: what a run that ends early may not cause.
std::vector<std::string> UnexplainedProblems(const std::string& report,
                                             const std::vector<std::string>& explained);
// An upload by the engine alone enters the loader without the adapter check that comes
// before it in a version-up: true when that is all the report finds fault with.
bool OnlyTheCheckWasSkipped(const std::string& report);
// How many times a text occurs in the report.
int ReportCount(const std::string& report, const std::string& text);
// The texts of the commands the simulator heard, in order.
std::vector<std::string> HeardCommands(const std::string& report);
// The bytes of the image lines the adapter received, counted as the program counts what it
// sent: each line with the line feed that ends it in the image, which is not sent.
long ReceivedImageBytes(const std::string& report);
