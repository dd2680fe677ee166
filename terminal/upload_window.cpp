// The upload window of the Linux program. The UI thread runs RunUploadWindow's loop; the
// UploadWorker's display operations are handed to it and wait until it has drawn them.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "fact_texts.h"
#include "json_events.h"
#include "main_window.h"
#include "os_thread.h"
#include "serial_link.h"
#include "terminal.h"
#include "trace.h"
#include "upload_engine.h"
#include "upload_view.h"
#include "upload_window.h"

namespace {

enum class Display { None, Status, StepPart, ResetPart, StepOverall, Counter };

// An operation and what it shows.
struct DisplayRecord {
  Display operation = Display::None;
  Step step = Step::Idle;
  UploadProgress progress;
};

// Shared by the UI thread and the UploadWorker, under Lock.
std::mutex Lock;
std::condition_variable Served;
bool WindowOpen = false;
DisplayRecord Pending;
int WakePipe[2] = {-1, -1};

// UI thread only.
UploadViewRecord View;
bool TimerArmed = false;
std::uint32_t TimerDue = 0;

// The worker's side: hand the operation over and wait until the UI thread carried it out.
void HandToUiThread(const DisplayRecord& display) {
  std::unique_lock<std::mutex> hold(Lock);
  if (!WindowOpen) return;
  Pending = display;
  char wake = 1;
  ssize_t ignored = ::write(WakePipe[1], &wake, 1);
  (void)ignored;
  Served.wait(hold, [] { return Pending.operation == Display::None || !WindowOpen; });
}

void DrawOperation(const DisplayRecord& display) {
  switch (display.operation) {
    case Display::Status: View.status = StepText(display.step); break;
    case Display::StepPart: View.partBar = View.partBar < 100 ? View.partBar + 1 : 100; break;
    case Display::ResetPart: View.partBar = 0; break;
    case Display::StepOverall:
      View.overallBar = View.overallBar < 100 ? View.overallBar + 1 : 100;
      break;
    case Display::Counter: View.counter = ByteCounterText(display.progress); break;
    case Display::None: return;
  }
  DrawUploadView(View, TerminalInteractive());
  if (display.operation == Display::Status) JsonUploadStep(display.step);
  if (display.operation == Display::Counter) JsonUploadProgress(display.progress);
}

void ServeDisplay() {
  char drained[64];
  while (::read(WakePipe[0], drained, sizeof drained) > 0) {
  }
  std::lock_guard<std::mutex> hold(Lock);
  if (Pending.operation == Display::None) return;
  DrawOperation(Pending);
  Pending.operation = Display::None;
  Served.notify_all();
}

int MsUntilTimer() {
  if (!TimerArmed) return 250;
  std::int32_t left = static_cast<std::int32_t>(TimerDue - OsTickCount());
  return left < 0 ? 0 : left;
}

enum class Event { None, Display, Key, Signal, Timer };

// Waits for the next thing the window must act on.
Event NextEvent(char& key) {
  pollfd entries[3] = {{WakePipe[0], POLLIN, 0}, {SignalEventFd(), POLLIN, 0},
                       {STDIN_FILENO, POLLIN, 0}};
  int count = TerminalInteractive() ? 3 : 2;
  ::poll(entries, static_cast<nfds_t>(count), MsUntilTimer());
  if (entries[0].revents & POLLIN) return Event::Display;
  if ((entries[1].revents & POLLIN) && TakeSignalEvent()) return Event::Signal;
  if (count == 3 && (entries[2].revents & POLLIN) && ReadKey(key)) return Event::Key;
  if (TimerArmed && static_cast<std::int32_t>(TimerDue - OsTickCount()) <= 0) {
    TimerArmed = false;
    return Event::Timer;
  }
  return Event::None;
}

bool IsOpen() {
  std::lock_guard<std::mutex> hold(Lock);
  return WindowOpen;
}

void Open() {
  if (WakePipe[0] < 0 && ::pipe2(WakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  std::lock_guard<std::mutex> hold(Lock);
  WindowOpen = true;
  Pending.operation = Display::None;
  View = UploadViewRecord{};
}

void ReportLineLost() {
  SayLineLost();
  std::printf("The upload cannot go on.\n");
  StopUploadWorker();
  EndUploadWindow();
}

}  // namespace

bool RunUploadWindow() {
  Open();
  if (!IsOpen()) return false;
  // An Esc typed during the adapter check was meant for nothing here.
  DropPendingKeys();
  SetSignalsAsEvents(true);
  UploadWindowInit();
  while (IsOpen()) {
    char key = 0;
    switch (NextEvent(key)) {
      case Event::Display: ServeDisplay(); break;
      case Event::Signal: UploadWindowClose(); break;
      case Event::Key:
        if (key == 0x1b) UploadWindowCancel();
        break;
      case Event::Timer: UploadWindowTimer(); break;
      case Event::None: break;
    }
    if (IsOpen() && SerialPort.LineLost.load()) ReportLineLost();
  }
  EndUploadView();
  SetSignalsAsEvents(false);
  return true;
}

void ShowUploadStatus(Step step) { HandToUiThread({Display::Status, step, {}}); }
void StepPartBar() { HandToUiThread({Display::StepPart, Step::Idle, {}}); }
void ResetPartBar() { HandToUiThread({Display::ResetPart, Step::Idle, {}}); }
void StepOverallBar() { HandToUiThread({Display::StepOverall, Step::Idle, {}}); }
void ShowByteCounter(const UploadProgress& progress) {
  HandToUiThread({Display::Counter, Step::Idle, progress});
}

void InitProgressBars() {
  View.partBar = 0;
  View.overallBar = 0;
}

bool ArmUploadTimer(std::uint32_t milliseconds) {
  TimerArmed = true;
  TimerDue = OsTickCount() + milliseconds;
  return true;
}

void StopUploadTimer() { TimerArmed = false; }

void EndUploadWindow() {
  std::lock_guard<std::mutex> hold(Lock);
  WindowOpen = false;
  Served.notify_all();
}

void UploadPause(std::uint32_t milliseconds) { OsSleep(milliseconds); }

void ShowUploadMessage(Box box, bool) {
  std::printf("\n%s\n", BoxedText(box).c_str());
  TraceEvent("message", BoxedText(box));
  EndUploadView();
  WaitForEnter();
  TraceEvent("answer", "ok");
  JsonBoxRecord(box, BoxAnswer::Ok);
}

namespace {

enum class Answer { Yes, No, NotGiven };

// Ctrl-C again is a yes; Enter alone takes the default, No.
Answer WaitForAnswer() {
  while (IsOpen()) {
    char key = 0;
    switch (NextEvent(key)) {
      case Event::Display: ServeDisplay(); break;
      case Event::Signal: return Answer::Yes;
      case Event::Key:
        if (key == 'y' || key == 'Y') return Answer::Yes;
        if (key == 'n' || key == 'N' || key == '\r' || key == '\n' || key == 0x1b)
          return Answer::No;
        break;
      case Event::Timer: UploadWindowTimer(); break;
      case Event::None: break;
    }
  }
  return Answer::NotGiven;
}

}  // namespace

// The question has no owner: while it waits, the upload goes on and the timer ticks.
// Should the window close meanwhile, there is nothing left to abort.
bool AskAbortUpload() {
  std::string question = BoxedText(Box::AskAbort);
  TraceEvent("question", question);
  if (!TerminalInteractive()) {
    std::printf("\n%s [y/N] y\n", question.c_str());
    EndUploadView();
    TraceEvent("answer", "yes");
    JsonBoxRecord(Box::AskAbort, BoxAnswer::Yes);
    return true;
  }
  ShowQuestionUnderView(View, question + " [y/N] ");
  Answer answer = WaitForAnswer();
  CloseQuestionUnderView(answer == Answer::Yes);
  if (answer == Answer::NotGiven) return false;
  TraceEvent("answer", answer == Answer::Yes ? "yes" : "no");
  JsonBoxRecord(Box::AskAbort, answer == Answer::Yes ? BoxAnswer::Yes : BoxAnswer::No);
  return answer == Answer::Yes;
}
