// kt90rx-sim: an emulated KT90RX adapter on a pseudo-terminal.
#include <cstdio>
#include <string>

#include "adapter.h"
#include "conversation_log.h"
#include "expected_images.h"
#include "kt90_version.h"
#include "pty_link.h"
#include "replay.h"
#include "serve.h"
#include "session_log.h"
#include "sim_options.h"
#include "sim_report.h"

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFaultsSeen = 1;
constexpr int ExitSetupError = 2;

int Fail(const std::string& message) {
  std::fprintf(stderr, "kt90rx-sim: %s\n", message.c_str());
  return ExitSetupError;
}

// Input files are read before the terminal is opened, so a bad one fails the run before any path
// is announced. The path file comes last, when the terminal already exists.
bool Prepare(const SimOptions& options, PtyLink& link, std::string& error) {
  if (!options.expectDir.empty() && !LoadExpectedImages(options.expectDir, error)) return false;
  if (!options.replayFile.empty() && !LoadReplay(options.replayFile, error)) return false;
  if (!OpenPtyLink(link, error)) return false;
  std::printf("%s\n", link.slavePath.c_str());
  // Output to a pipe is usually buffered in full, so without the flush a program waiting for the
  // path would not see it while the simulator serves.
  std::fflush(stdout);
  return options.slaveFile.empty() || PublishSlavePath(link.slavePath, options.slaveFile, error);
}

// Leftover bytes are logged before the run is judged. A report that cannot be written ends in the
// setup error code, ahead of any problems found.
int Finish(const SimOptions& options, const RunSummary& summary) {
  // Bytes of an unfinished line are listed too: they are part of what the tool sent.
  FlushStray(Adapter.mode == AdapterMode::Commands ? "at" : "loader", Adapter.speed, "unfinished");
  FinishHearing();
  std::string error;
  ConversationVerdict verdict = JudgeThisRun();
  if (!options.reportFile.empty() && !WriteSimReport(options.reportFile, summary, verdict, error)) {
    return Fail(error);
  }
  std::vector<std::string> problems = RunProblems(verdict);
  for (const std::string& problem : problems) std::fprintf(stderr, "kt90rx-sim: %s\n", problem.c_str());
  return problems.empty() ? ExitOk : ExitFaultsSeen;
}

}  // namespace

int main(int argc, char** argv) {
  if (!PrepareStopSignals()) return Fail("the stop signals cannot be set up");
  SimOptions options;
  std::string error;
  if (!ParseSimOptions(argc, argv, options, error)) {
    return Fail(error + " (see --help)");
  }
  if (options.help) {
    std::fputs(SimUsage(), stdout);
    return ExitOk;
  }
  if (options.version) {
    std::puts("kt90rx-sim " KT90_VERSION);
    return ExitOk;
  }
  PtyLink link;
  if (!Prepare(options, link, error)) {
    // Prepare can fail with the terminal open or not; ClosePtyLink copes with both.
    ClosePtyLink(link);
    return Fail(error);
  }
  StartAdapter(options);
  // Queues what the trace has the adapter say first, timed by Adapter.unitsPerMs, so it comes
  // after StartAdapter.
  StartReplay();
  ServeEnd end = Serve(link, options);
  ClosePtyLink(link);
  // Closing the link resets only its descriptor, so the slave's path is still there for the
  // summary.
  return Finish(options, {link.slavePath, ServeEndName(end), MillisSinceStart()});
}
