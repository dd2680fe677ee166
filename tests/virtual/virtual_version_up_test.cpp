// Whole version-ups in the virtual world: the tool's own command against the simulator's
// adapter, every wait judged to the millisecond.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "case_name.h"
#include "texts.h"
#include "virtual_run.h"

namespace {

std::string Box(const char* caption, const char* text) { return std::string(caption) + "|" + text; }

std::string Listed(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) text += problem + "\n";
  return text;
}

// A run that ends before the images are in leaves the parts short of them.
const std::vector<std::string> EndedEarly = {"differs from the expected image", " lines received"};

// The cases of the version-up as the user and the adapter can make it go: what the user
// is shown, and what the adapter heard.
struct Scenario {
  const char* name;
  std::vector<std::string> adapter;
  FrontEndScript script;
  bool completes;                  // the completion text shown (the Linux program's exit 0)
  std::vector<std::string> boxes;  // "caption|text", in order
  std::vector<const char*> shown;  // status texts
  std::vector<const char*> notShown;
  int identifies;  // "AATI2" commands the adapter received
  bool uploaded;   // all six parts equal the images, and nothing else was wrong
};

const Scenario Scenarios[] = {
    {"happy path", {"--expect-final-check"}, {}, true, {},
     {text::ModelConfirmed, text::Upgrading, text::CheckingVersion, text::Completed}, {}, 1, true},
    {"loader already active", {"--loader-active", "--expect-final-check"}, {}, true, {},
     {text::Upgrading, text::Completed}, {text::ModelConfirmed}, 0, true},
    {"wrong model", {"--wrong-model"}, {}, false, {Box(text::CaptionError, text::WrongModel)},
     {text::CheckingPower}, {text::ModelConfirmed, text::Upgrading}, 1, false},
    {"no answer to either identification", {"--no-answer"}, {}, false,
     {Box(text::CaptionStatus, text::CheckConnection)}, {}, {text::ModelConfirmed}, 2, false},
    {"wrong model on the second try is accepted", {"--no-first-identify", "--wrong-model"}, {},
     true, {Box(text::CaptionStatus, text::CheckConnection)}, {text::ModelConfirmed, text::Completed},
     {}, 2, true},
    {"information answered on the retry", {"--no-info-once"}, {}, true,
     {Box(text::CaptionStatus, text::CheckPower)}, {text::Completed}, {}, 1, true},
    {"no answer to the information", {"--no-info"}, {}, false,
     {Box(text::CaptionStatus, text::CheckPower)}, {text::ModelConfirmed}, {text::Upgrading}, 1,
     false},
    {"no answer to the final check", {"--no-final-check"}, {}, false,
     {Box(text::CaptionStatus, text::VersionUnconfirmed)}, {text::CheckingVersion},
     {text::Completed}, 1, true},
    {"prompts split, delayed, after NUL bytes and chatter",
     {"--split-prompts", "3", "--prompt-delay", "700", "--nul-prompts", "--chatter", "2000",
      "--expect-final-check"},
     {}, true, {}, {text::Completed}, {}, 1, true},
    {"Esc answered no", {"--expect-final-check"}, {30, false, false}, true, {}, {text::Completed},
     {}, 1, true},
    {"Esc answered yes", {}, {30, false, true}, false, {Box(text::CaptionAborted, text::Aborted)},
     {text::Upgrading}, {text::CheckingVersion}, 1, false},
    {"the close box answered yes", {}, {60, true, true}, false, {}, {text::Upgrading},
     {text::CheckingVersion}, 1, false},
    {"the line hangs up during the upload", {"--hangup-after", "3000"}, {}, false, {"line lost"},
     {text::Upgrading}, {text::CheckingVersion}, 1, false},
    {"the device vanishes at the information", {"--vanish-on", "AATI5"}, {}, false,
     {Box(text::CaptionStatus, text::CheckPower)}, {text::ModelConfirmed}, {text::Upgrading}, 1,
     false},
    {"the device vanishes at the final check", {"--vanish-on", "AAT&F&WI5"}, {}, false,
     {Box(text::CaptionStatus, text::VersionUnconfirmed)}, {text::CheckingVersion},
     {text::Completed}, 1, true},
};

void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

class VirtualVersionUp : public ::testing::TestWithParam<Scenario> {};

// What the tool hands its driver stays within two of the longest image lines of the wire.
constexpr std::size_t BacklogLimit = 2 * 44;

TEST_P(VirtualVersionUp, KeepsEveryRuleOfTheConversationExactly) {
  const Scenario& s = GetParam();
  VirtualRun run = RunVirtualVersionUp(s.adapter, s.script);
  EXPECT_EQ(run.completed, s.completes);
  EXPECT_EQ(run.frontEnd.messages, s.boxes);
  const std::vector<std::string>& statuses = run.frontEnd.statuses;
  for (const char* text : s.shown)
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), text), statuses.end()) << text;
  for (const char* text : s.notShown)
    EXPECT_EQ(std::find(statuses.begin(), statuses.end(), text), statuses.end()) << text;
  EXPECT_EQ(run.identifies, s.identifies);
  if (s.uploaded) {
    EXPECT_EQ(Listed(run.problems), "");
  } else {
    EXPECT_EQ(Listed(Unexplained(run, EndedEarly)), "");
    EXPECT_NE(Listed(run.problems), "") << "the parts fall short of the images";
  }
  EXPECT_EQ(Listed(run.windowProblems), "");
  EXPECT_LE(run.backlogMax, BacklogLimit);
}

// A whole run takes its mandated pauses and the lines' wire time at 115200 bps, nothing
// more: the same 74.5 s the paced benchmark measures on a real pseudo-terminal.
TEST(VirtualVersionUpWhole, TakesItsPausesAndTheWireTimeAndNoMore) {
  VirtualRun run = RunVirtualVersionUp({"--expect-final-check"});
  EXPECT_TRUE(run.completed);
  EXPECT_NEAR(run.endedAtS, 74.5, 0.1);
  EXPECT_EQ(run.imageLines, 13257);
  EXPECT_EQ(run.loaderEntries, 1);
  EXPECT_TRUE(run.finalCheckReceived);
  EXPECT_EQ(run.frontEnd.overallBar, 100);
  EXPECT_EQ(run.frontEnd.uploadStatus, text::UploadDone);
  EXPECT_GT(run.pauses.size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, VirtualVersionUp, ::testing::ValuesIn(Scenarios), NamedCase());

}  // namespace
