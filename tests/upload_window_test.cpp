// The upload window's rules on a fake clock: the timer, the pauses and the questions are
// the test's, so every timeline is exact and takes no real time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "texts.h"
#include "upload_engine.h"
#include "upload_window.h"

namespace {

// Everything the window's rules ask of the system ends up in this one object, by way of the
// functions after the namespace. Each case starts from a new one, and the cases judge the rules by
// what it holds afterwards.
struct FakeWindow {
  std::uint32_t now = 0;
  bool timerArmed = false;
  std::uint32_t timerDue = 0;
  // Set to false, it makes ArmUploadTimer refuse, which has to be done before UploadWindowInit.
  bool timerWorks = true;
  bool open = true;
  std::uint32_t closedAt = 0;
  bool stopSeenAtClose = false;
  int workerStarts = 0;
  bool barsReady = false;
  std::vector<bool> answers;              // the user's answers to the abort question, in order
  std::function<void()> whileAsking;      // runs while the question is shown
  int questions = 0;
  std::vector<std::string> boxes;         // "caption|text|owned"
} W;

// Reports success without starting anything, so the cases play the engine's part by storing
// UploadPhase themselves.
bool FakeStart() {
  ++W.workerStarts;
  return true;
}

// Lets time pass until `until`, delivering timer ticks as they fall due.
void RunClockTo(std::uint32_t until) {
  // Each tick must move timerDue on, disarm the timer or close the window, or this loop would not
  // end. For example, a tick at 300 that arms 300 ms more is followed by one at 600.
  while (W.open && W.timerArmed && W.timerDue <= until) {
    W.now = W.timerDue;
    UploadWindowTimer();
  }
  // Also carries the clock to `until` when the window has closed or no timer is armed, but never
  // back when a pause has already passed it.
  if (W.now < until) W.now = until;
}

class UploadWindowRules : public ::testing::Test {
 protected:
  // UploadWindowInit comes last, since it starts the engine through the hook and arms the timer on
  // the new clock.
  void SetUp() override {
    W = FakeWindow{};
    StartUploadThread = FakeStart;
    UploadPhase = PhaseAwaitSelect;
    ASSERT_TRUE(UploadWindowInit());
  }
};

TEST_F(UploadWindowRules, InitStartsTheEngineInPhaseStartWithTheTimerRunning) {
  EXPECT_EQ(UploadPhase.load(), PhaseStart);
  EXPECT_EQ(W.workerStarts, 1);
  EXPECT_TRUE(W.barsReady);
  EXPECT_FALSE(UploadContext.stop.load());
  ASSERT_TRUE(W.timerArmed);
  // The clock is at 0 during the init, so this is the first interval itself.
  EXPECT_EQ(W.timerDue, 300u);
  RunClockTo(3000);
  EXPECT_TRUE(W.open) << "the window waits for the engine however long it takes";
  EXPECT_TRUE(W.timerArmed);
}

// Ticks alone notice the completion, so the close comes 4000 ms later at the earliest and up to
// one 300 ms interval after that. The offsets run from just after a tick to the moment of the
// next, which RunClockTo delivers before the phase is stored.
TEST_F(UploadWindowRules, CompletedUploadClosesAboutFourSecondsLater) {
  for (std::uint32_t offset : {1u, 150u, 299u, 300u}) {
    SetUp();
    RunClockTo(3000 + offset);
    UploadPhase = PhaseCompleted;
    // The clock is read after RunClockTo, and the limits are measured from here, not from the
    // window's opening.
    std::uint32_t completedAt = W.now;
    RunClockTo(completedAt + 10000);
    ASSERT_FALSE(W.open) << offset;
    EXPECT_GE(W.closedAt - completedAt, 4000u) << offset;
    EXPECT_LE(W.closedAt - completedAt, 4300u) << offset;
    // The engine must have been told to stop by the time the window goes, not after it.
    EXPECT_TRUE(W.stopSeenAtClose);
    EXPECT_EQ(UploadPhase.load(), PhaseFinished);
    EXPECT_EQ(W.questions, 0);
  }
}

TEST_F(UploadWindowRules, EscAfterCompletionClosesWithoutAskingInPhaseFinished) {
  // Stored directly, with no tick in between, so it is the cancel itself that must notice the
  // completion.
  UploadPhase = PhaseCompleted;
  UploadWindowCancel();
  EXPECT_FALSE(W.open);
  EXPECT_EQ(W.questions, 0);
  EXPECT_EQ(W.closedAt, 1000u) << "closes after its 1000 ms pause";
  EXPECT_EQ(UploadPhase.load(), PhaseFinished);
  EXPECT_TRUE(W.boxes.empty());
}

// The phase after each case equals the one before it: neither answer moves it, even when the
// upload has completed or is finishing. The close box asks even after completion, where Esc closes
// without a question.
TEST_F(UploadWindowRules, AbortQuestionOutcomes) {
  struct Case {
    const char* name;
    int phase;
    bool viaEsc;
    bool answer;
    bool closes;
    int phaseAfter;
    bool secondMessage;
  } cases[] = {
      {"Esc, No", PhaseSendLines, true, false, false, PhaseSendLines, false},
      {"Esc, Yes", PhaseSendLines, true, true, true, PhaseSendLines, true},
      {"close box, Yes", PhaseAwaitSelect, false, true, true, PhaseAwaitSelect, false},
      {"close box after completion, Yes", PhaseCompleted, false, true, true, PhaseCompleted, false},
      {"close box while finishing, No", PhaseFinished, false, false, false, PhaseFinished, false},
      {"Esc while finishing, Yes", PhaseFinished, true, true, true, PhaseFinished, true},
  };
  for (const Case& c : cases) {
    // A window closed by the case before would ignore a further close, so each case needs a new
    // one.
    SetUp();
    UploadPhase = c.phase;
    W.answers = {c.answer};
    if (c.viaEsc)
      UploadWindowCancel();
    else
      UploadWindowClose();
    EXPECT_EQ(W.questions, 1) << c.name;
    EXPECT_EQ(!W.open, c.closes) << c.name;
    EXPECT_EQ(UploadContext.stop.load(), c.closes) << c.name;
    EXPECT_EQ(UploadPhase.load(), c.phaseAfter) << c.name;
    std::string second = std::string(text::CaptionAborted) + "|" + text::Aborted + "|unowned";
    // The empty check comes first because back() on an empty vector is undefined. Only the last
    // box is compared, so the message must be the final thing shown.
    EXPECT_EQ(!W.boxes.empty() && W.boxes.back() == second, c.secondMessage) << c.name;
    if (!c.closes) {
      EXPECT_TRUE(W.timerArmed) << c.name << ": the timer keeps ticking";
    }
  }
}

TEST_F(UploadWindowRules, UploadCompletingWhileTheQuestionIsShownClosesTheWindow) {
  W.answers = {false};
  // Plays an upload that finishes while the user is still deciding: the question is on screen, yet
  // ticks go on. The time given is longer than the 4300 ms a completed upload may take to close.
  W.whileAsking = [] {
    UploadPhase = PhaseCompleted;
    RunClockTo(W.now + 5000);
  };
  UploadWindowCancel();
  EXPECT_FALSE(W.open);
  EXPECT_EQ(UploadPhase.load(), PhaseFinished);
}

TEST_F(UploadWindowRules, TimerFailureIsReportedAndTheUserMustClose) {
  // Throws away the window SetUp opened, whose timer is armed, so that the second init is the only
  // source of the box counted below.
  W = FakeWindow{};
  W.timerWorks = false;
  ASSERT_TRUE(UploadWindowInit());
  ASSERT_EQ(W.boxes.size(), 1u);
  EXPECT_EQ(W.boxes[0], std::string(text::CaptionFailed) + "|" + text::TimerFailed + "|owned");
  UploadPhase = PhaseCompleted;
  RunClockTo(20000);
  EXPECT_TRUE(W.open) << "without a timer the window never closes by itself";
  // Esc needs no timer: it sees the completed phase and closes by way of its own pause.
  UploadWindowCancel();
  EXPECT_FALSE(W.open);
  EXPECT_EQ(UploadPhase.load(), PhaseFinished);
}

}  // namespace

void InitProgressBars() { W.barsReady = true; }

// Counts from the fake clock's present time, so a call made from within a tick sets the next one
// relative to that tick.
bool ArmUploadTimer(std::uint32_t milliseconds) {
  if (!W.timerWorks) return false;
  W.timerArmed = true;
  W.timerDue = W.now + milliseconds;
  return true;
}

void StopUploadTimer() { W.timerArmed = false; }

// Disarms the timer as well, which with `open` cleared ends a RunClockTo that is under way.
void EndUploadWindow() {
  if (!W.open) return;
  W.open = false;
  W.closedAt = W.now;
  W.stopSeenAtClose = UploadContext.stop.load();
  W.timerArmed = false;
}

// Returns at once in real time; ticks that fall due within the pause are held until RunClockTo
// runs again.
void UploadPause(std::uint32_t milliseconds) { W.now += milliseconds; }

// Counted before the hook runs, so the question is on record even while it is shown. An empty list
// of answers means No, and the window stays open.
bool AskAbortUpload() {
  ++W.questions;
  if (W.whileAsking) W.whileAsking();
  bool answer = W.answers.empty() ? false : W.answers.front();
  if (!W.answers.empty()) W.answers.erase(W.answers.begin());
  return answer;
}

// The text comes first in the call but the caption first in the record, which is the order the
// cases compare against.
void ShowUploadMessage(const char* text, const char* caption, bool owned) {
  W.boxes.push_back(std::string(caption) + "|" + text + (owned ? "|owned" : "|unowned"));
}

// The engine never runs here; its display operations are not reached.
void ShowUploadStatus(const char*) {}
void StepPartBar() {}
void ResetPartBar() {}
void StepOverallBar() {}
void ShowByteCounter(const char*) {}
