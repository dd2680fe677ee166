// An upload stopped during the first image on a line paced at its true rate, as a UART or
// USB adapter's is: the adapter gets only whole lines, and only the line or two that were
// already on their way when the stop came; the counter the user saw was never ahead of
// what the adapter had been sent. Under the model of a real driver, whose output queue
// holds kilobytes.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "downloader_process.h"
#include "sim_process.h"
#include "temp_name.h"
#include "test_paths.h"
#include "texts.h"
#include "whole_file.h"

namespace {

// An image line of the stand-ins on the wire (44 bytes) and in the counter (with its LF).
constexpr long LineBytes = 44;
constexpr long CountedLineBytes = LineBytes + 1;
// The counter moves when the first image's part bar steps: every 1 % of its 184,372 bytes.
constexpr long CounterStepBytes = 184372 / 100 + CountedLineBytes;
// What the program keeps queued ahead of the wire: the line being sent and the one before.
constexpr long QueuedAtMost = 2 * LineBytes;
// The overall percentage at which the user stops: well into the first image.
const char* const StopWhen = "        5 ％";

enum class Stop { EscAndYes, CtrlCAndYes, Sigterm };

struct AbortCase {
  const char* name;
  Stop stop;
};

// Each way the program is stopped, on the model of a real driver, whose output queue would
// hide bytes sent ahead of the wire. On a line that queues nothing, as a pseudo-terminal,
// the stops by Esc and by the close box are judged in the virtual world, exactly.
const AbortCase AbortCases[] = {
    {"EscAndYesOnARealDriver", Stop::EscAndYes},
    {"CtrlCAndYesOnARealDriver", Stop::CtrlCAndYes},
    {"SigtermOnARealDriver", Stop::Sigterm},
};

void PrintTo(const AbortCase& c, std::ostream* out) { *out << c.name; }

long NumberAfter(const std::string& text, const std::string& label) {
  std::size_t at = text.rfind(label);
  if (at == std::string::npos) return -1;
  return std::atol(text.c_str() + at + label.size());
}

// The trace's image lines sent, and how many of them after the user's yes.
struct SentLines {
  long total = 0;
  long afterYes = 0;
  bool yesSeen = false;
};

SentLines ImageLinesSent(const std::string& trace) {
  SentLines sent;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find(" answer yes") != std::string::npos) sent.yesSeen = true;
    if (line.find(" tx 115200 :") == std::string::npos) continue;
    sent.total += 1;
    if (sent.yesSeen) sent.afterYes += 1;
  }
  return sent;
}

std::vector<std::string> DriverModel(const std::string& slave, const std::string& counts) {
  std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  return {std::string("LD_PRELOAD=") + test_paths::UartModel, "KT90_MODEL_DEVICE=/dev/ttyKTmodel0",
          "KT90_MODEL_TARGET=" + slave, "KT90_MODEL_CARRIER=1", "KT90_MODEL_COUNTS=" + counts,
          // The model carries no sanitizer runtime of its own and is loaded ahead of it.
          "ASAN_OPTIONS=" + asan + ":verify_asan_link_order=0"};
}

DownloaderRun RunAndStop(const AbortCase& c, const std::string& slave, const std::string& trace,
                         const std::string& counts) {
  DownloaderArguments arguments;
  arguments.extra = {"--trace", trace};
  arguments.environment = DriverModel(slave, counts);
  const std::string port = "/dev/ttyKTmodel0";
  if (c.stop == Stop::Sigterm) {
    arguments.signalWhen = StopWhen;
    arguments.signal = SIGTERM;
    return RunDownloader(port, arguments);
  }
  // Esc's abort ends with a box that waits for Enter; the close box's (Ctrl-C) shows none.
  const char* const prompts[] = {StopWhen, "[y/N]", text::CaptionAborted};
  const char* const keys[] = {c.stop == Stop::EscAndYes ? "\x1b" : "\x03", "y", "\r"};
  return RunDownloaderOnTerminal(port, arguments, prompts, keys, c.stop == Stop::EscAndYes ? 3 : 2);
}

class DownloaderStoppedOnAPacedLine : public ::testing::TestWithParam<AbortCase> {};

TEST_P(DownloaderStoppedOnAPacedLine, SendsOnlyWholeLinesAndNothingAheadOfTheWire) {
  const AbortCase& c = GetParam();
  SimProcess sim;
  ASSERT_TRUE(StartSim(sim, {}, /*fast=*/false));
  const std::string trace = TempName(".trace"), counts = TempName(".counts");
  DownloaderRun run = RunAndStop(c, sim.slavePath, trace, counts);
  ASSERT_TRUE(StopSim(sim));
  SentLines sent = ImageLinesSent(ReadWholeFile(trace));
  std::string modelCounts = ReadWholeFile(counts);
  ::unlink(trace.c_str());
  ::unlink(counts.c_str());

  EXPECT_EQ(run.exitStatus, 1) << run.output;
  ASSERT_TRUE(sent.yesSeen) << run.output;
  // A cut record would be bytes the adapter did not ask for; a dropped one, a gap. The
  // pauses are not this case's to judge: the model's feeder, a thread of the program's
  // own, holds what the program wrote as long as the host keeps it from the cores, and a
  // command it held past the program's time-out reaches the simulator just before the
  // next; the whole runs and the virtual world judge the pauses.
  EXPECT_EQ(UnexplainedProblems(sim.report,
                                {"differs from the expected image", " lines received", "pause "}),
            std::vector<std::string>{})
      << sim.report;
  long received = std::atol(ReportField(sim.report, "image_lines").c_str());
  EXPECT_EQ(received, sent.total) << "every line handed over arrives, whole\n" << sim.report;
  EXPECT_LE(sent.afterYes, 1) << "the stop is seen between two lines";
  EXPECT_LE(NumberAfter(modelCounts, "queued-max "), QueuedAtMost) << modelCounts;

  long counter = NumberAfter(run.output, "data ");
  long receivedBytes = received * CountedLineBytes;
  EXPECT_LE(counter, receivedBytes) << "the counter ran ahead of the wire\n" << run.output;
  EXPECT_LE(receivedBytes - counter, CounterStepBytes) << run.output;
}

INSTANTIATE_TEST_SUITE_P(DuringTheFirstImage, DownloaderStoppedOnAPacedLine,
                         ::testing::ValuesIn(AbortCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
