// kt90rx-downloader --trace and kt90rx-sim --replay as the programs meet them: the
// simulator replaying a trace over its pseudo-terminal reports where the tool departs
// from it, and a trace that cannot be written stops the program before the port. A whole
// run traced and replayed is in the virtual world (tests/virtual/virtual_trace_test.cpp).
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "downloader_process.h"
#include "sim_process.h"
#include "whole_file.h"

namespace {

std::string TracePath(const char* what) {
  return "/tmp/kt90-trace-e2e-" + std::to_string(::getpid()) + "-" + what;
}

// Replays the trace in `path` and runs the tool against it.
DownloaderRun RunAgainstReplay(const std::string& path, std::vector<std::string> toolArgs,
                               SimProcess& sim) {
  if (!StartSim(sim, {"--replay", path})) return {};
  DownloaderRun run = RunDownloader(sim.slavePath, DownloaderArguments{toolArgs});
  StopSim(sim);
  return run;
}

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
