// kt90rx-downloader end to end against the simulated adapter: what the user is shown,
// the exit status, and what the adapter received.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "case_name.h"
#include "downloader_process.h"
#include "message_box.h"
#include "port_holder.h"
#include "problems.h"
#include "sim_process.h"
#include "test_paths.h"
#include "texts.h"
#include "whole_file.h"

namespace {

std::string CommandNeedle(const char* command) {
  return std::string("\"text\": \"") + command + "\", \"answer\"";
}

TEST(DownloaderAbort, InterruptDuringTheUploadSkipsTheFinalCheck) {
  SimProcess sim;
  ASSERT_TRUE(StartSim(sim, {}));
  DownloaderRun run = RunDownloader(sim.slavePath, text::Uploading);
  ASSERT_TRUE(StopSim(sim));
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  EXPECT_NE(run.output.find(text::AskAbort), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(text::CheckingVersion), std::string::npos);
  EXPECT_EQ(ReportCount(sim.report, CommandNeedle("AAT&F&WI5")), 0) << sim.report;
  EXPECT_EQ(Listed(UnexplainedProblems(sim.report, EndedEarly)), "") << sim.report;
}

// A USB adapter pulled out: the simulator closes both ends of its terminal, so the port's
// reads and writes fail as a removed device's do. Real time: only a real terminal fails as
// a removed device does, and only the program says so; the other moments run in the
// virtual world.
TEST(DownloaderLineLost, TheDeviceVanishingEndsTheRunWithAPlainMessage) {
  struct Case {
    const char* moment;
    std::vector<std::string> simOptions;
    const char* alsoShown;
  } cases[] = {
      {"upload", {"--hangup-after", "200"}, "The upload cannot go on"},
  };
  for (const Case& c : cases) {
    SimProcess sim;
    ASSERT_TRUE(StartSim(sim, c.simOptions));
    DownloaderRun run = RunDownloader(sim.slavePath);
    StopSim(sim);
    EXPECT_EQ(run.exitStatus, 1) << c.moment << "\n" << run.output;
    EXPECT_NE(run.output.find("went away (unplugged, or the line hung up)"), std::string::npos)
        << c.moment << "\n" << run.output;
    EXPECT_NE(run.output.find(c.alsoShown), std::string::npos) << c.moment << "\n" << run.output;
    EXPECT_EQ(run.output.find(text::Completed), std::string::npos) << c.moment;
    EXPECT_EQ(Listed(UnexplainedProblems(sim.report, EndedEarly)), "") << c.moment << "\n"
                                                                       << sim.report;
  }
}

// Another program has the port open, taken between the listing and the run: plainly (as
// ModemManager probes a new device, as root, past the exclusive mode), with its lock, or
// in exclusive mode. Whatever the program was asked to do there, it names that program
// and sends nothing.
struct HeldPortCase {
  const char* name;
  Hold how;
};

const HeldPortCase HeldPortCases[] = {
    {"plainly", Hold::Plainly}, {"with its lock", Hold::WithLock}, {"exclusively", Hold::Exclusively}};

struct HeldPortCommand {
  const char* name;
  std::vector<std::string> arguments;  // "@" stands for the port
  const char* shown;                   // before the holder's name; "@" stands for the port
};

const HeldPortCommand HeldPortCommands[] = {
    {"version up", {"--port", "@"}, "kt90rx-downloader: cannot open @: the port is in use by "},
    {"check", {"--port", "@", "--check"}, "kt90rx-downloader: cannot open @: the port is in use by "},
    {"find", {"--find", "@"}, "@: cannot open: the port is in use by "},
};

void PrintTo(const HeldPortCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(const HeldPortCommand& c, std::ostream* out) { *out << c.name; }

std::string WithPort(std::string text, const std::string& port) {
  std::size_t at = text.find('@');
  return at == std::string::npos ? text : text.replace(at, 1, port);
}

class APortHeldByAnotherProgram
    : public ::testing::TestWithParam<std::tuple<HeldPortCase, HeldPortCommand>> {};

TEST_P(APortHeldByAnotherProgram, IsReportedWithItsHolderAndNothingIsSent) {
  const auto& [held, command] = GetParam();
  SimProcess sim;
  ASSERT_TRUE(StartSim(sim, {}));
  PortHolder holder;
  ASSERT_TRUE(HoldPort(holder, sim.slavePath, held.how));
  const std::string named = HolderNamed(holder);
  std::vector<std::string> arguments;
  for (const std::string& argument : command.arguments) arguments.push_back(WithPort(argument, sim.slavePath));
  DownloaderRun run = RunDownloader("", DownloaderArguments(arguments));
  ReleasePort(holder);
  ASSERT_TRUE(StopSim(sim));
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  // The holder alone is named: the simulator holds no side of the port the program opens.
  EXPECT_NE(run.output.find(WithPort(command.shown, sim.slavePath) + named + "\n"), std::string::npos)
      << named << "\n" << run.output;
  EXPECT_EQ(HeardCommands(sim.report), std::vector<std::string>{}) << sim.report;
}

INSTANTIATE_TEST_SUITE_P(
    Held, APortHeldByAnotherProgram,
    ::testing::Combine(::testing::ValuesIn(HeldPortCases), ::testing::ValuesIn(HeldPortCommands)),
    [](const auto& info) {
      return CaseName(std::get<0>(info.param).name) + "_" + CaseName(std::get<1>(info.param).name);
    });

// Each devpts instance (a container's, a chroot's) numbers its terminals from 0: another
// instance's terminal with the port's number, held open, is another device and keeps
// nobody off the port.
TEST(ATerminalOfAnotherInstance, WithThePortsNumberIsNotThePortsHolder) {
  SimProcess sim;
  ASSERT_TRUE(StartSim(sim, {}));
  PortHolder twin;
  if (!HoldTwinTerminal(twin, sim.slavePath)) {
    ASSERT_TRUE(StopSim(sim));
    GTEST_SKIP() << "no devpts instance of a holder's own here (it takes root, outside a chroot)";
  }
  DownloaderRun run = RunDownloader("", DownloaderArguments({"--port", sim.slavePath, "--check"}));
  ReleasePort(twin);
  ASSERT_TRUE(StopSim(sim));
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.output.find("in use by"), std::string::npos) << run.output;
  EXPECT_NE(HeardCommands(sim.report), std::vector<std::string>{}) << sim.report;
}

// A line without carrier on a driver that waits for one in a blocking open (a bare UART,
// an unconnected rfcomm device), modelled by a preloaded driver model: the tool neither
// hangs in the open nor in the exchange that follows.
TEST(DownloaderOnRealDrivers, OpeningALineWithoutCarrierDoesNotWait) {
  SimProcess sim;
  ASSERT_TRUE(StartSim(sim, {"--wrong-model"}));
  const std::string device = "/dev/ttyKTmodel0";
  ::setenv("LD_PRELOAD", test_paths::UartModel, 1);
  ::setenv("KT90_MODEL_DEVICE", device.c_str(), 1);
  ::setenv("KT90_MODEL_TARGET", sim.slavePath.c_str(), 1);
  // The model carries no sanitizer runtime of its own and is loaded ahead of it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string asanOptions = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
  ::setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
  DownloaderRun run = RunDownloader(device);
  ::unsetenv("LD_PRELOAD");
  ASSERT_TRUE(StopSim(sim));
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  EXPECT_NE(run.output.find(Box(text::CaptionError, text::WrongModel)), std::string::npos)
      << run.output;
  EXPECT_EQ(ReportCount(sim.report, CommandNeedle("AATI2")), 1) << sim.report;
  EXPECT_EQ(Listed(UnexplainedProblems(sim.report, EndedEarly)), "") << sim.report;
}

// "n" answers the question No, and so does Enter alone, the answer in capitals: the trace
// holds the answer the program took, which an upload that ends while the question waits
// would never record.
TEST(DownloaderOnTerminal, EscAnsweredNoLetsTheUploadComplete) {
  for (const char* no : {"n", "\r"}) {
    SimProcess sim;
    ASSERT_TRUE(StartSim(sim, {"--expect-final-check"}));
    const std::string trace = "/tmp/kt90-e2e-" + std::to_string(::getpid()) + "-no.trace";
    const char* const prompts[] = {text::Uploading, "[y/N]"};
    const char* const keys[] = {"\x1b", no};
    DownloaderRun run = RunDownloaderOnTerminal(sim.slavePath, DownloaderArguments({"--trace", trace}),
                                                prompts, keys, 2);
    ASSERT_TRUE(StopSim(sim));
    std::string traced = ReadWholeFile(trace);
    ::unlink(trace.c_str());
    const char* key = no[0] == 'n' ? "n" : "Enter";
    EXPECT_EQ(run.exitStatus, 0) << key << "\n" << run.output;
    EXPECT_NE(traced.find(" answer no"), std::string::npos) << key << " taken as No\n" << traced;
    EXPECT_NE(run.output.find(text::Completed), std::string::npos) << run.output;
    EXPECT_EQ(ReportField(sim.report, "ok"), "true") << sim.report;
  }
}

TEST(DownloaderCommandLine, UsageErrorsAndPortsThatCannotBeOpened) {
  struct Case {
    const char* port;
    int exitStatus;
    const char* says;
  } cases[] = {{"/nonexistent/ttyKT", 1, "No such file or directory"},
               {"/dev/null", 1, "not a serial port"}};
  for (const Case& c : cases) {
    DownloaderRun run = RunDownloader(c.port);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << c.port;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
}

}  // namespace
