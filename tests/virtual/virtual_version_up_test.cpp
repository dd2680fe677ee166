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

// The teeth: every wait of a whole run, made a little shorter or a little longer than its
// bound allows, is named by the adapter's verdict or by the window's own check. Waits
// timed by a sleep are bent by 1 ms. Waits that end on the tick counter (the spinning
// pauses, the reply's time-out) may end anywhere within their last 1 ms tick, as on any
// machine: they are bent by 2 ms.
std::vector<std::string> AllProblems(const VirtualRun& run) {
  std::vector<std::string> all = run.problems;
  all.insert(all.end(), run.windowProblems.begin(), run.windowProblems.end());
  return all;
}

// The whole run's sleeps of 1000 ms: the adapter check's three, the loader's thirteen, the
// window's pause before it closes and the final check's.
constexpr int AdapterVisibleSleeps = 18;

class VirtualJudgeSleep : public ::testing::TestWithParam<int> {};

TEST_P(VirtualJudgeSleep, NoticesItBentByAMillisecond) {
  const int sleep = GetParam();
  VirtualRun plain = RunVirtualVersionUp({"--expect-final-check"});
  ASSERT_EQ(Listed(AllProblems(plain)), "");
  ASSERT_GT(plain.sleeps.size(), static_cast<std::size_t>(sleep));
  ASSERT_EQ(plain.sleeps[sleep], 1000u);
  // The final check's sleep is followed by a spinning pause, whose last tick can take up
  // a millisecond's bend: 2 ms there.
  const int shorter = sleep == AdapterVisibleSleeps - 1 ? -2 : -1;
  for (int delta : {shorter, 3}) {
    WaitBend bend;
    bend.sleep = sleep;
    bend.sleepDeltaMs = delta;
    VirtualRun bent = RunVirtualVersionUp({"--expect-final-check"}, {}, bend);
    EXPECT_NE(Listed(AllProblems(bent)), "") << "sleep " << sleep << " bent by " << delta << " ms";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryOne, VirtualJudgeSleep, ::testing::Range(0, AdapterVisibleSleeps));

struct TickBend {
  const char* name;
  std::vector<std::string> adapter;
  double skewAtS;  // inside the wait
  const char* named;
};

const TickBend TickBends[] = {
    {"the pause before the first probe", {"--expect-final-check"}, 0.4, "before the first probe"},
    {"the pause before the final check", {"--expect-final-check"}, 73.0, "before the final check"},
    {"the reply's time-out", {"--no-first-identify"}, 3.0, "before retrying AATI2"},
};

void PrintTo(const TickBend& b, std::ostream* out) { *out << b.name; }

class VirtualJudgeTick : public ::testing::TestWithParam<TickBend> {};

TEST_P(VirtualJudgeTick, NoticesItBentByTwoMilliseconds) {
  const TickBend& b = GetParam();
  for (int skew : {2, -3}) {
    WaitBend bend;
    bend.tickSkewAtNs = static_cast<std::int64_t>(b.skewAtS * 1e9);
    bend.tickSkewMs = skew;
    VirtualRun bent = RunVirtualVersionUp(b.adapter, {}, bend);
    EXPECT_NE(Listed(bent.problems).find(b.named), std::string::npos)
        << "tick skewed by " << skew << " ms:\n" << Listed(bent.problems);
  }
}

INSTANTIATE_TEST_SUITE_P(Each, VirtualJudgeTick, ::testing::ValuesIn(TickBends), NamedCase());

TEST(VirtualJudgeWindow, NoticesItsTimersBentByAMillisecond) {
  VirtualRun plain = RunVirtualVersionUp({"--expect-final-check"});
  ASSERT_EQ(Listed(plain.windowProblems), "");
  const int last = static_cast<int>(plain.frontEnd.timers.size()) - 1;
  for (int timer : {0, last}) {
    for (int delta : {-1, 1}) {
      WaitBend bend;
      bend.timer = timer;
      bend.timerDeltaMs = delta;
      VirtualRun bent = RunVirtualVersionUp({"--expect-final-check"}, {}, bend);
      EXPECT_NE(Listed(bent.windowProblems), "") << "timer " << timer << " bent by " << delta;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, VirtualVersionUp, ::testing::ValuesIn(Scenarios), NamedCase());

}  // namespace
