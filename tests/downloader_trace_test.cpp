// kt90rx-downloader --trace and kt90rx-sim --replay end to end: a run is traced, the
// trace is replayed, and the tool meets the same adapter again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "downloader_process.h"
#include "sim_process.h"
#include "texts.h"
#include "whole_file.h"

namespace {

std::string TracePath(const char* what) {
  return "/tmp/kt90-trace-e2e-" + std::to_string(::getpid()) + "-" + what;
}

struct TracedRun {
  DownloaderRun run;
  std::string trace;
  unsigned mode = 0;
};

TracedRun RunTraced(const std::vector<std::string>& simOptions, const char* what) {
  TracedRun traced;
  std::string path = TracePath(what);
  ::unlink(path.c_str());
  SimProcess sim;
  if (!StartSim(sim, simOptions)) return traced;
  traced.run = RunDownloader(sim.slavePath, DownloaderArguments{{"--trace", path}});
  StopSim(sim);
  traced.trace = ReadWholeFile(path);
  struct stat facts;
  if (::stat(path.c_str(), &facts) == 0) traced.mode = facts.st_mode & 0777;
  return traced;
}

// Replays the trace in `path` and runs the tool against it.
DownloaderRun RunAgainstReplay(const std::string& path, std::vector<std::string> toolArgs,
                               SimProcess& sim) {
  if (!StartSim(sim, {"--replay", path})) return {};
  DownloaderRun run = RunDownloader(sim.slavePath, DownloaderArguments{toolArgs});
  StopSim(sim);
  return run;
}

bool HoldsInOrder(const std::string& text, const std::vector<std::string>& parts) {
  std::size_t at = 0;
  for (const std::string& part : parts) {
    at = text.find(part, at);
    if (at == std::string::npos) return false;
  }
  return true;
}

struct ReplayCase {
  const char* name;
  std::vector<std::string> simOptions;
  int exitStatus;
  std::string shown;                    // the text both runs end with
  std::vector<std::string> traceLines;  // in order
};

const ReplayCase ReplayCases[] = {
    {"whole version-up", {}, 0, text::Completed,
     {" open ", " speed 38400\n", " tx 38400 AATE\\r\n", " rx 38400 \\r\\nOK\\r\\n\n",
      " speed 115200\n", " tx 115200 AAT*VER2\\r\n", " rx 115200 \\r\\nFlash ROM erase ? Y or N",
      " tx 115200 :", " speed 38400\n", " tx 38400 AAT&F&WI5\\r\n", " close\n",
      " outcome version-up completed\n", " exit 0\n"}},
    {"no answer to the information", {"--no-info"}, 1,
     std::string("[") + text::CaptionStatus + "] " + text::CheckPower,
     {" tx 38400 AATI5\\r\n", " message [", " answer ok\n", " tx 38400 AATI5\\r\n", " close\n",
      " outcome version-up not completed\n", " exit 1\n"}},
};

class TraceAndReplay : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(TraceAndReplay, TheReplayedAdapterLeadsTheToolToTheSameEnd) {
  const ReplayCase& c = GetParam();
  TracedRun traced = RunTraced(c.simOptions, "replayed");
  EXPECT_EQ(traced.run.exitStatus, c.exitStatus) << traced.run.output;
  EXPECT_NE(traced.run.output.find(c.shown), std::string::npos) << traced.run.output;
  EXPECT_EQ(traced.mode, 0600u);
  EXPECT_TRUE(HoldsInOrder(traced.trace, c.traceLines)) << traced.trace.substr(0, 3000);

  std::string path = TracePath("replayed");
  SimProcess sim;
  DownloaderRun replayed = RunAgainstReplay(path, {}, sim);
  ::unlink(path.c_str());
  EXPECT_EQ(replayed.exitStatus, c.exitStatus) << replayed.output;
  EXPECT_NE(replayed.output.find(c.shown), std::string::npos) << replayed.output;
  EXPECT_EQ(ReportField(sim.report, "ok"), "true") << sim.report.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(AgainstSimulator, TraceAndReplay, ::testing::ValuesIn(ReplayCases), NamedCase());

TEST(Replay, ADepartureIsReportedWithTheFirstDifferingByte) {
  std::string path = TracePath("departure");
  ::unlink(path.c_str());
  {
    std::ofstream out(path);
    out << "       100 speed 38400\n    800000 tx 38400 AATX\\r\n    800400 rx 38400 \\r\\nOK\\r\\n\n";
  }
  SimProcess sim;
  DownloaderRun run = RunAgainstReplay(path, {"--check"}, sim);
  ::unlink(path.c_str());
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  EXPECT_EQ(ReportField(sim.report, "ok"), "false") << sim.report;
  EXPECT_NE(sim.report.find("at byte 4 of what it sent"), std::string::npos) << sim.report;
  EXPECT_NE(sim.report.find("it sent E (0x45), the trace shows X (0x58)"), std::string::npos)
      << sim.report;
}

TEST(TraceOption, ATraceThatCannotBeWrittenStopsTheRunBeforeThePort) {
  std::string target = TracePath("target");
  std::string link = TracePath("link");
  { std::ofstream(target) << "keep\n"; }
  ::unlink(link.c_str());
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  // The port does not exist: an exit status of 1 would mean the port was tried first.
  for (const std::string& path : {link, std::string("/nonexistent/dir/trace")}) {
    DownloaderRun run = RunDownloader("/nonexistent/ttyKT", DownloaderArguments{{"--trace", path}});
    EXPECT_EQ(run.exitStatus, 2) << path << "\n" << run.output;
    EXPECT_NE(run.output.find("cannot write the trace"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("ttyKT"), std::string::npos) << run.output;
  }
  EXPECT_EQ(ReadWholeFile(target), "keep\n");
  ::unlink(link.c_str());
  ::unlink(target.c_str());
}

}  // namespace
