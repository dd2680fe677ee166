/*
 * Plays the main window and the upload window without a screen, writing what the program shows,
 * arms and asks into FrontEnd. RunUploadWindow initialises the upload window and stays in
 * WindowLoop, which passes timer, key and lost line to the window's handlers until EndUploadWindow
 * clears windowOpen. The entry points that touch FrontEnd take a world::Hold, and the small
 * helpers rely on their caller's. StartFrontEnd wipes the record, so it has to come before a run
 * and not during one.
 */
#include "virtual_front_end.h"

#include "fact_texts.h"
#include "main_window.h"
#include "os_thread.h"
#include "serial_link.h"
#include "upload_engine.h"
#include "upload_window.h"
#include "virtual_line.h"
#include "world.h"

FrontEndRecord FrontEnd;

namespace {

// Only the newest timer counts, so arming another replaces one still pending.
bool TimerArmed() {
  return !FrontEnd.timers.empty() && FrontEnd.timers.back().firedAtNs < 0 &&
         !FrontEnd.timers.back().stopped;
}

// Needs at least one timer in the list; callers ask TimerArmed first.
world::Ns TimerDue() {
  const TimerEvent& timer = FrontEnd.timers.back();
  return timer.armedAtNs + static_cast<world::Ns>(timer.ms) * world::NsPerMs;
}

void PressKey() {
  if (FrontEnd.script.closeBoxInstead) {
    UploadWindowClose();
  } else {
    UploadWindowCancel();
  }
}

// A device gone from under the upload ends it, as the terminal program's window does.
void EndOnLostLine() {
  // Has no "|", so it cannot equal a box's text.
  FrontEnd.messages.push_back("line lost");
  UploadContext.stop.store(true);
  EndUploadWindow();
}

// When the script's timed Esc falls due, or -1.
world::Ns EscapeDue() {
  if (FrontEnd.script.escapeAfterMs < 0) return -1;
  return FrontEnd.windowOpenedAtNs +
         static_cast<world::Ns>(FrontEnd.script.escapeAfterMs) * world::NsPerMs;
}

// The earlier of timer and Esc, or -1 with neither pending. With the timer due at 5 s and Esc at 3
// s it gives 3 s; on a tie, the Esc's time, which is the same.
world::Ns NextDue() {
  world::Ns timer = TimerArmed() ? TimerDue() : -1;
  world::Ns escape = EscapeDue();
  if (escape < 0 || (timer >= 0 && timer < escape)) return timer;
  return escape;
}

// The window's message loop: its timer, the script's key and a lost line, until it
// closes. It holds the world still while it handles one, and the UploadWorker's display
// operations hold it too: they are carried out one at a time, as the UI thread would.
void WindowLoop() {
  world::Hold hold;
  while (FrontEnd.windowOpen) {
    world::ParkUntil([] { return FrontEnd.keyPressed || SerialPort.LineLost.load(); },
                     "the upload window's timer, a key or a lost line", NextDue());
    if (EscapeDue() >= 0 && world::Now() >= EscapeDue()) {
      // Spent, so the timed Esc is pressed once and no longer counts in NextDue.
      FrontEnd.script.escapeAfterMs = -1;
      FrontEnd.keyPressed = true;
    }
    // One event a turn: lost line, then key, then timer. A timer passed over stays unfired and is
    // still due on the next turn.
    if (SerialPort.LineLost.load()) {
      EndOnLostLine();
    } else if (FrontEnd.keyPressed) {
      FrontEnd.keyPressed = false;
      PressKey();
    } else if (TimerArmed() && world::Now() >= TimerDue()) {
      // Marked before the handler runs, because the handler may arm a new timer, and back() would
      // then be that one.
      FrontEnd.timers.back().firedAtNs = world::Now();
      UploadWindowTimer();
    }
  }
}

}  // namespace

void StartFrontEnd(const FrontEndScript& script, const std::string& port) {
  world::Hold hold;
  FrontEnd = FrontEndRecord{};
  FrontEnd.script = script;
  FrontEnd.selectedPort = port;
}

void ShowStatus(Step step) {
  world::Hold hold;
  FrontEnd.statuses.push_back(StepText(step));
  FrontEnd.statusAtNs.push_back(world::Now());
}

std::string BoxText(const char* caption, const char* text) {
  return std::string(caption) + "|" + text;
}

void ShowMessage(Box box) {
  world::Hold hold;
  FrontEnd.messages.push_back(BoxText(BoxCaption(box), BoxText(box)));
}

void DisableVersionUp() {
  world::Hold hold;
  FrontEnd.versionUpDisabled = true;
  FrontEnd.versionUpDisabledAtNs = world::Now();
}

bool SelectedPortName(std::string& name) {
  world::Hold hold;
  if (FrontEnd.selectedPort.empty()) return false;
  name = FrontEnd.selectedPort;
  return true;
}

bool RunUploadWindow() {
  world::Hold hold;
  // Set before UploadWindowInit, so an EndUploadWindow during it would keep the loop from
  // starting.
  FrontEnd.windowOpen = true;
  FrontEnd.windowOpenedAtNs = world::Now();
  UploadWindowInit();
  WindowLoop();
  FrontEnd.windowClosedAtNs = world::Now();
  return true;
}

void InitProgressBars() {
  world::Hold hold;
  FrontEnd.partBar = 0;
  FrontEnd.overallBar = 0;
}

bool ArmUploadTimer(std::uint32_t milliseconds) {
  world::Hold hold;
  // The size before the push is the new timer's number, 0 for the first; the default -1 matches
  // none. A negative delta works through unsigned wrap-around: 1000 with -1 gives 999.
  if (static_cast<int>(FrontEnd.timers.size()) == FrontEnd.script.bentTimer)
    milliseconds += FrontEnd.script.timerDeltaMs;
  FrontEnd.timers.push_back({world::Now(), milliseconds, -1, false});
  return true;
}

void StopUploadTimer() {
  world::Hold hold;
  if (TimerArmed()) FrontEnd.timers.back().stopped = true;
}

void EndUploadWindow() {
  world::Hold hold;
  FrontEnd.windowOpen = false;
}

void UploadPause(std::uint32_t milliseconds) {
  world::Hold hold;
  // Keeps the time of the first pause only.
  if (FrontEnd.stopAtNs < 0) FrontEnd.stopAtNs = world::Now();
  OsSleep(milliseconds);
}

bool AskAbortUpload() {
  world::Hold hold;
  ++FrontEnd.questions;
  FrontEnd.writesAtAnswer = VirtualLine.writes;
  return FrontEnd.script.answerYes;
}

void ShowUploadMessage(Box box, bool) {
  world::Hold hold;
  FrontEnd.messages.push_back(BoxText(BoxCaption(box), BoxText(box)));
}

void ShowUploadStatus(Step step) {
  world::Hold hold;
  FrontEnd.uploadStatus = StepText(step);
  FrontEnd.uploadStatuses.push_back(StepText(step));
  FrontEnd.uploadStatusAtNs.push_back(world::Now());
}

void StepPartBar() {
  world::Hold hold;
  // The bar stops at 100 but partSteps counts on, so surplus steps still show in the record.
  if (FrontEnd.partBar < 100) ++FrontEnd.partBar;
  ++FrontEnd.partSteps;
}

void ResetPartBar() {
  world::Hold hold;
  // Both values must be saved before the steps are zeroed for the next image.
  FrontEnd.overallAtReset.push_back(FrontEnd.overallBar);
  FrontEnd.partStepsPerImage.push_back(FrontEnd.partSteps);
  FrontEnd.partSteps = 0;
  FrontEnd.partBar = 0;
}

void StepOverallBar() {
  world::Hold hold;
  if (FrontEnd.overallBar < 100) ++FrontEnd.overallBar;
  // Only raises the flag; WindowLoop presses the key on its next turn. A script value of -1 never
  // matches, as the bar starts at 0.
  if (FrontEnd.overallBar == FrontEnd.script.escapeAtPercent) FrontEnd.keyPressed = true;
}

void ShowByteCounter(const UploadProgress& progress) {
  world::Hold hold;
  FrontEnd.counter = ByteCounterText(progress);
  FrontEnd.counters.push_back(FrontEnd.counter);
}
