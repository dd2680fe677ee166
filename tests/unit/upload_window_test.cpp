// The upload window's rules on a fake clock: the timer, the pauses and the questions are
// the test's, so every timeline is exact and takes no real time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fact_texts.h"
#include "texts.h"
#include "upload_engine.h"
#include "upload_window.h"

namespace {

// Stands for the window, its timer and its user. The functions at the end of the file, which the
// window's rules call, read and write this one object, and SetUp replaces it so that no case sees
// another's state.
struct FakeWindow {
  std::uint32_t now = 0;
  bool timerArmed = false;
  std::uint32_t timerDue = 0;
  bool timerWorks = true;
  bool open = true;
  std::uint32_t closedAt = 0;
  // Copied at the moment of closing, so a stop set only afterwards does not count.
  bool stopSeenAtClose = false;
  int workerStarts = 0;
  bool barsReady = false;
  std::vector<bool> answers;              // the user's answers to the abort question, in order
  std::function<void()> whileAsking;      // runs while the question is shown
  int questions = 0;
  std::vector<std::string> boxes;         // "caption|text|owned"
} Fake;

// Counts the start and runs no thread, so beyond what the window's rules store, the phase changes
// only when a case sets it.
bool FakeStart() {
  ++Fake.workerStarts;
  return true;
}

// Lets time pass until `until`, delivering timer ticks as they fall due.
void RunClockTo(std::uint32_t until) {
  // A tick does not disarm the timer here, so UploadWindowTimer has to arm it again, stop it or
  // close the window; otherwise the same due time would be delivered without end. A tick due
  // exactly at `until` is still delivered.
  while (Fake.open && Fake.timerArmed && Fake.timerDue <= until) {
    Fake.now = Fake.timerDue;
    UploadWindowTimer();
  }
  // A pause taken inside a tick may already have moved the clock past `until`, and time must not
  // run back.
  if (Fake.now < until) Fake.now = until;
}

class UploadWindowRules : public ::testing::Test {
 protected:
  // The start hook must be in place before UploadWindowInit uses it. The phase is set to something
  // other than PhaseStart, so that the first case proves the init resets it.
  void SetUp() override {
    Fake = FakeWindow{};
    StartUploadThread = FakeStart;
    UploadPhase = PhaseAwaitSelect;
    ASSERT_TRUE(UploadWindowInit());
  }
};

TEST_F(UploadWindowRules, InitStartsTheEngineInPhaseStartWithTheTimerRunning) {
  EXPECT_EQ(UploadPhase.load(), PhaseStart);
  EXPECT_EQ(Fake.workerStarts, 1);
  EXPECT_TRUE(Fake.barsReady);
  EXPECT_FALSE(UploadContext.stop.load());
  ASSERT_TRUE(Fake.timerArmed);
  EXPECT_EQ(Fake.timerDue, 300u);
  RunClockTo(3000);
  EXPECT_TRUE(Fake.open) << "the window waits for the engine however long it takes";
  EXPECT_TRUE(Fake.timerArmed);
}

// The offsets complete the upload at different points between ticks. With ticks 300 ms apart,
// offset 300 stores the phase just after the tick at 3300, so it is first seen at 3600. That wait
// of up to one tick is why the limit is 4300 and not 4000.
TEST_F(UploadWindowRules, CompletedUploadClosesAboutFourSecondsLater) {
  for (std::uint32_t offset : {1u, 150u, 299u, 300u}) {
    // Called by hand to give each offset a new window with its clock at 0.
    SetUp();
    RunClockTo(3000 + offset);
    UploadPhase = PhaseCompleted;
    std::uint32_t completedAt = Fake.now;
    RunClockTo(completedAt + 10000);
    // Must stop here if the window is open, as closedAt is then still 0 and the differences below
    // would wrap around.
    ASSERT_FALSE(Fake.open) << offset;
    EXPECT_GE(Fake.closedAt - completedAt, 4000u) << offset;
    EXPECT_LE(Fake.closedAt - completedAt, 4300u) << offset;
    EXPECT_TRUE(Fake.stopSeenAtClose);
    EXPECT_EQ(UploadPhase.load(), PhaseFinished);
    EXPECT_EQ(Fake.questions, 0);
  }
}

TEST_F(UploadWindowRules, EscAfterCompletionClosesWithoutAskingInPhaseFinished) {
  UploadPhase = PhaseCompleted;
  UploadWindowCancel();
  EXPECT_FALSE(Fake.open);
  EXPECT_EQ(Fake.questions, 0);
  // No ticks are run in this case, so the whole 1000 ms comes from UploadPause moving the clock.
  EXPECT_EQ(Fake.closedAt, 1000u) << "closes after its 1000 ms pause";
  EXPECT_EQ(UploadPhase.load(), PhaseFinished);
  EXPECT_TRUE(Fake.boxes.empty());
}

// Only a Yes closes the window and sets stop, in whatever phase, and the phase is left as it was.
// The further message belongs to Esc alone: the close box with Yes ends without it.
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
    SetUp();
    // Has to follow SetUp, whose init puts the phase back to PhaseStart.
    UploadPhase = c.phase;
    Fake.answers = {c.answer};
    if (c.viaEsc)
      UploadWindowCancel();
    else
      UploadWindowClose();
    EXPECT_EQ(Fake.questions, 1) << c.name;
    EXPECT_EQ(!Fake.open, c.closes) << c.name;
    EXPECT_EQ(UploadContext.stop.load(), c.closes) << c.name;
    EXPECT_EQ(UploadPhase.load(), c.phaseAfter) << c.name;
    std::string second = std::string(text::CaptionAborted) + "|" + text::Aborted + "|unowned";
    EXPECT_EQ(!Fake.boxes.empty() && Fake.boxes.back() == second, c.secondMessage) << c.name;
    if (!c.closes) {
      EXPECT_TRUE(Fake.timerArmed) << c.name << ": the timer keeps ticking";
    }
  }
}

TEST_F(UploadWindowRules, UploadCompletingWhileTheQuestionIsShownClosesTheWindow) {
  Fake.answers = {false};
  // Runs inside AskAbortUpload, so ticks arrive while UploadWindowCancel is still waiting for its
  // answer. The 5000 ms exceed the 4300 ms limit for closing after completion, and the No that
  // follows must not undo the close.
  Fake.whileAsking = [] {
    UploadPhase = PhaseCompleted;
    RunClockTo(Fake.now + 5000);
  };
  UploadWindowCancel();
  EXPECT_FALSE(Fake.open);
  EXPECT_EQ(UploadPhase.load(), PhaseFinished);
}

TEST_F(UploadWindowRules, TimerFailureIsReportedAndTheUserMustClose) {
  // SetUp has already run the init with a working timer, so the state is cleared and the init run
  // again, with the failure set beforehand.
  Fake = FakeWindow{};
  Fake.timerWorks = false;
  ASSERT_TRUE(UploadWindowInit());
  ASSERT_EQ(Fake.boxes.size(), 1u);
  EXPECT_EQ(Fake.boxes[0], std::string(text::CaptionFailed) + "|" + text::TimerFailed + "|owned");
  UploadPhase = PhaseCompleted;
  // With no timer armed this delivers no ticks and only moves the clock.
  RunClockTo(20000);
  EXPECT_TRUE(Fake.open) << "without a timer the window never closes by itself";
  UploadWindowCancel();
  EXPECT_FALSE(Fake.open);
  EXPECT_EQ(UploadPhase.load(), PhaseFinished);
}

}  // namespace

void InitProgressBars() { Fake.barsReady = true; }

// There is one timer: arming it again replaces the due time. A refusal changes nothing.
bool ArmUploadTimer(std::uint32_t milliseconds) {
  if (!Fake.timerWorks) return false;
  Fake.timerArmed = true;
  Fake.timerDue = Fake.now + milliseconds;
  return true;
}

void StopUploadTimer() { Fake.timerArmed = false; }

// A second call is ignored, so closedAt and stopSeenAtClose keep the values of the first close.
void EndUploadWindow() {
  if (!Fake.open) return;
  Fake.open = false;
  Fake.closedAt = Fake.now;
  Fake.stopSeenAtClose = UploadContext.stop.load();
  Fake.timerArmed = false;
}

// Moves the clock without delivering ticks, even those that fall due meanwhile; the next
// RunClockTo delivers them.
void UploadPause(std::uint32_t milliseconds) { Fake.now += milliseconds; }

// The hook runs before the answer is taken, so it may still change the answers. Each question uses
// up one answer, and with none left it is a No.
bool AskAbortUpload() {
  ++Fake.questions;
  if (Fake.whileAsking) Fake.whileAsking();
  bool answer = Fake.answers.empty() ? false : Fake.answers.front();
  if (!Fake.answers.empty()) Fake.answers.erase(Fake.answers.begin());
  return answer;
}

void ShowUploadMessage(Box box, bool owned) {
  Fake.boxes.push_back(std::string(BoxCaption(box)) + "|" + BoxText(box) +
                       (owned ? "|owned" : "|unowned"));
}

// The engine never runs here; its display operations are not reached.
void ShowUploadStatus(Step) {}
void StepPartBar() {}
void ResetPartBar() {}
void StepOverallBar() {}
void ShowByteCounter(const UploadProgress&) {}
