// Whole version-ups in the virtual world: the tool's own command against the simulator's
// adapter, every wait judged to the millisecond.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "case_name.h"
#include "firmware_table_posix.h"
#include "texts.h"
#include "virtual_run.h"
#include "world.h"

namespace {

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
    {"wrong model", {"--wrong-model"}, {}, false, {BoxText(text::CaptionError, text::WrongModel)},
     {text::CheckingPower}, {text::ModelConfirmed, text::Upgrading}, 1, false},
    {"no answer to either identification", {"--no-answer"}, {}, false,
     {BoxText(text::CaptionStatus, text::CheckConnection)}, {}, {text::ModelConfirmed}, 2, false},
    {"wrong model on the second try is accepted", {"--no-first-identify", "--wrong-model"}, {},
     true, {BoxText(text::CaptionStatus, text::CheckConnection)}, {text::ModelConfirmed, text::Completed},
     {}, 2, true},
    {"information answered on the retry", {"--no-info-once"}, {}, true,
     {BoxText(text::CaptionStatus, text::CheckPower)}, {text::Completed}, {}, 1, true},
    {"no answer to the information", {"--no-info"}, {}, false,
     {BoxText(text::CaptionStatus, text::CheckPower)}, {text::ModelConfirmed}, {text::Upgrading}, 1,
     false},
    {"no answer to the final check", {"--no-final-check"}, {}, false,
     {BoxText(text::CaptionStatus, text::VersionUnconfirmed)}, {text::CheckingVersion},
     {text::Completed}, 1, true},
    {"prompts split, delayed, after NUL bytes and chatter",
     {"--split-prompts", "3", "--prompt-delay", "700", "--nul-prompts", "--chatter", "2000",
      "--expect-final-check"},
     {}, true, {}, {text::Completed}, {}, 1, true},
    {"Esc answered no", {"--expect-final-check"}, {30, false, false}, true, {}, {text::Completed},
     {}, 1, true},
    {"Esc answered yes", {}, {30, false, true}, false, {BoxText(text::CaptionAborted, text::Aborted)},
     {text::Upgrading}, {text::CheckingVersion}, 1, false},
    {"the close box answered yes", {}, {60, true, true}, false, {}, {text::Upgrading},
     {text::CheckingVersion}, 1, false},
    {"the line hangs up during the upload", {"--hangup-after", "3000"}, {}, false, {"line lost"},
     {text::Upgrading}, {text::CheckingVersion}, 1, false},
    {"the device vanishes at the information", {"--vanish-on", "AATI5"}, {}, false,
     {BoxText(text::CaptionStatus, text::CheckPower)}, {text::ModelConfirmed}, {text::Upgrading}, 1,
     false},
    {"the device vanishes at the final check", {"--vanish-on", "AAT&F&WI5"}, {}, false,
     {BoxText(text::CaptionStatus, text::VersionUnconfirmed)}, {text::CheckingVersion},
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

// What the user watches while the images go out: each part bar in 100 steps (the
// one-line fifth image in one), the overall bar where each image ends, the last counter.
TEST(VirtualUpload, ShowsEachImagesProgressExactly) {
  VirtualRun run = RunVirtualVersionUp({"--expect-final-check"});
  ASSERT_TRUE(run.completed);
  const FrontEndRecord& shown = run.frontEnd;
  EXPECT_EQ(shown.overallAtReset, (std::vector<int>{30, 61, 92, 97, 97, 100}));
  EXPECT_EQ(shown.partStepsPerImage, (std::vector<int>{100, 100, 100, 100, 1, 100}));
  char last[100];
  std::snprintf(last, sizeof last, text::ByteCounterFormat, 595619, 595619, 100);
  EXPECT_EQ(shown.counter, last);
  ASSERT_FALSE(shown.uploadStatuses.empty());
  EXPECT_EQ(shown.uploadStatuses.front(), text::Erasing);
  EXPECT_EQ(shown.uploadStatuses.back(), text::UploadDone);
}

// A loader that never confirms the erase keeps the upload waiting, however long, until
// the user stops it: nothing is sent on a guess.
TEST(VirtualUpload, ASilentLoaderWaitsUntilTheUserStops) {
  FrontEndScript script;
  script.escapeAfterMs = 60000;
  VirtualRun run = RunVirtualVersionUp({"--silent-loader"}, script);
  EXPECT_FALSE(run.completed);
  EXPECT_EQ(run.imageLines, 0);
  EXPECT_EQ(run.frontEnd.questions, 1);
  EXPECT_GE(run.frontEnd.stopAtNs - run.frontEnd.windowOpenedAtNs, 60000 * world::NsPerMs);
  EXPECT_TRUE(run.frontEnd.uploadStatuses.empty()) << "the erase was never confirmed";
  EXPECT_EQ(run.frontEnd.messages,
            (std::vector<std::string>{BoxText(text::CaptionAborted, text::Aborted)}));
}

// An image the program cannot open stops the upload after the ones before it: nothing
// more goes out, the upload is never called done, and the window waits for the user.
TEST(VirtualUpload, AMissingImageStopsTheUploadUnfinished) {
  std::vector<FirmwareEntry> entries(FirmwareInUse->entries,
                                     FirmwareInUse->entries + FirmwareInUse->count);
  entries[2].text = nullptr;
  FirmwareTable withoutThird{entries.data(), entries.size()};
  const FirmwareTable* embedded = FirmwareInUse;
  FirmwareInUse = &withoutThird;
  FrontEndScript script;
  script.escapeAfterMs = 600000;
  VirtualRun run = RunVirtualVersionUp({}, script);
  FirmwareInUse = embedded;
  EXPECT_FALSE(run.completed);
  EXPECT_EQ(run.frontEnd.overallAtReset.size(), 2u) << "two images went out first";
  EXPECT_EQ(std::count(run.frontEnd.uploadStatuses.begin(), run.frontEnd.uploadStatuses.end(),
                       std::string(text::UploadDone)),
            0);
  EXPECT_EQ(run.frontEnd.messages,
            (std::vector<std::string>{BoxText(text::CaptionAborted, text::Aborted)}));
}

INSTANTIATE_TEST_SUITE_P(Scenarios, VirtualVersionUp, ::testing::ValuesIn(Scenarios), NamedCase());

}  // namespace
