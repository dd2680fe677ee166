// The terminal program's keys on a pseudo-terminal: only a lone Esc typed while the upload
// window is open asks whether to abort.
#include <gtest/gtest.h>

#include <string>

#include "downloader_process.h"
#include "sim_process.h"
#include "texts.h"

namespace {

// Types keys at a chosen moment of a terminal run and expects the flash to complete with no abort
// question. A case pairs the output text to wait for with the bytes to type then.
struct KeyCase {
  const char* name;
  const char* typedWhen;
  const char* keys;
};

// Arrow and function keys send sequences that begin with the Esc byte, so the second case would
// fail if that byte alone were taken for Esc.
const KeyCase KeyCases[] = {
    {"EscTypedDuringTheAdapterCheck", text::CheckingPower, "\x1b"},
    {"ArrowAndFunctionKeysDuringTheUpload", text::Uploading, "\x1b[A\x1bOP\x1b[15~\x1b[1;5C"},
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class DownloaderKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DownloaderKeys, DoNotAskToAbort) {
  const KeyCase& c = GetParam();
  SimProcess sim;
  ASSERT_TRUE(StartSim(sim, {}));
  const char* const prompts[] = {c.typedWhen};
  const char* const keys[] = {c.keys};
  DownloaderRun run = RunDownloaderOnTerminal(sim.slavePath, prompts, keys, 1);
  ASSERT_TRUE(StopSim(sim));
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  // Completion alone would not prove the keys were ignored, so the question itself must be absent.
  EXPECT_EQ(run.output.find(text::AskAbort), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(text::Completed), std::string::npos) << run.output;
  EXPECT_EQ(ReportField(sim.report, "ok"), "true") << sim.report;
}

INSTANTIATE_TEST_SUITE_P(OnTerminal, DownloaderKeys, ::testing::ValuesIn(KeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
