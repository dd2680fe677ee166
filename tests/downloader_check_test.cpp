// kt90rx-downloader --check against the simulated adapter: what it says, its exit status,
// and that the adapter received the check's commands and nothing more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "downloader_process.h"
#include "sim_process.h"
#include "texts.h"

namespace {

// Runs the program once per scenario with --check against a freshly started simulator, then judges
// the exit status, the texts in the output and the commands in the simulator's report. The table
// supplies both the simulator's options and the expectations, and the report is read only after
// the simulator has been stopped. Box builds the "[caption] text" form in which the table expects
// message boxes.
std::string Box(const char* caption, const char* text) {
  return std::string("[") + caption + "] " + text;
}

struct CheckScenario {
  const char* name;
  std::vector<std::string> simOptions;
  int exitStatus;
  std::vector<std::string> shown;
  std::vector<std::string> notShown;
  std::vector<std::string> received;  // the commands' texts, in order
};

// The lone "[" forbidden for the right adapter rules out every message box, since a Box text
// starts with it. Silence after AATE does not end the exchange, so AATI2 is still expected, but a
// waiting loader ends it after AATE.
const CheckScenario CheckScenarios[] = {
    {"right adapter", {}, 0,
     {"model: KT90RX PHS DATA ADAPTER", "firmware: KT90RX FIRMWARE VER 2.10 2001/03/15"},
     {"[", text::Upgrading}, {"AATE", "AATI2", "AATI5"}},
    {"wrong model", {"--wrong-model"}, 1,
     {"model: XY-100 DATA CARD", Box(text::CaptionError, text::WrongModel)},
     {"firmware:", text::ModelConfirmed}, {"AATE", "AATI2"}},
    {"no answer", {"--no-answer"}, 1, {Box(text::CaptionStatus, text::CheckConnection)},
     {"model:", "firmware:"}, {"AATE", "AATI2"}},
    {"no answer to the information", {"--no-info"}, 1,
     {"model: KT90RX PHS DATA ADAPTER", Box(text::CaptionStatus, text::CheckPower)},
     {"firmware:"}, {"AATE", "AATI2", "AATI5"}},
    {"flash loader already waiting", {"--loader-active"}, 1,
     {"flash loader is waiting", "without --check"}, {"model:", text::ModelConfirmed},
     {"AATE"}},
};

void PrintTo(const CheckScenario& s, std::ostream* out) { *out << s.name; }

class DownloaderCheck : public ::testing::TestWithParam<CheckScenario> {};

TEST_P(DownloaderCheck, SaysWhatAnsweredAndSendsNothingMore) {
  const CheckScenario& s = GetParam();
  SimProcess sim;
  ASSERT_TRUE(StartSim(sim, s.simOptions));
  DownloaderRun run = RunDownloader(sim.slavePath, DownloaderArguments{{"--check"}, false});
  ASSERT_TRUE(StopSim(sim));
  EXPECT_EQ(run.exitStatus, s.exitStatus) << run.output;
  EXPECT_NE(run.output.find("port: " + sim.slavePath), std::string::npos) << run.output;
  for (const std::string& text : s.shown)
    EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
  for (const std::string& text : s.notShown)
    EXPECT_EQ(run.output.find(text), std::string::npos) << text << "\n" << run.output;
  // The count rules out extra commands; the loop below then proves which ones came and in what
  // order.
  EXPECT_EQ(ReportCount(sim.report, "\"mode\""), static_cast<int>(s.received.size())) << sim.report;
  std::size_t at = 0;
  for (const std::string& command : s.received) {
    // A loader lists the line with its CR.
    at = sim.report.find("\"text\": \"" + command, at);
    // A miss has to end the test here, because npos would become the start of the next search.
    ASSERT_NE(at, std::string::npos) << command << " in order in\n" << sim.report;
  }
  EXPECT_EQ(ReportCount(sim.report, "\"speed\": 115200"), 0) << sim.report;
  // This holds with --loader-active too: a loader waiting from the start does not count as an
  // entry.
  EXPECT_EQ(ReportField(sim.report, "loader_entries"), "0") << sim.report;
}

INSTANTIATE_TEST_SUITE_P(AgainstSimulator, DownloaderCheck, ::testing::ValuesIn(CheckScenarios), NamedCase());

}  // namespace
