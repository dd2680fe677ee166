#include "upload_window.h"

#include "upload_engine.h"

bool (*StartUploadThread)() = StartUploadWorker;

namespace {

constexpr std::uint32_t TickMs = 300;
constexpr std::uint32_t FinishMs = 3000;
constexpr std::uint32_t CloseMs = 1000;

// Set from the stop flag until the window is gone. The pause before closing may dispatch
// the window's messages (Win32), and a tick, an Esc or a close met there is not acted on:
// the window is closing already, and must ask and stop only once.
bool Closing = false;

void StopAndClose() {
  Closing = true;
  StopUploadWorker();
  UploadPause(CloseMs);
  EndUploadWindow();
}

}  // namespace

bool UploadWindowInit() {
  InitProgressBars();
  UploadContext.stop.store(false);
  Closing = false;
  UploadPhase = PhaseStart;
  // Nobody waits for the worker or looks at whether it started: the window then stays
  // in PhaseStart until the user aborts.
  StartUploadThread();
  if (!ArmUploadTimer(TickMs)) ShowUploadMessage(Box::TimerFailed, true);
  return true;
}

void UploadWindowTimer() {
  if (Closing) return;
  StopUploadTimer();
  int phase = UploadPhase.load();
  if (phase == PhaseCompleted) {
    ArmUploadTimer(FinishMs);
    UploadPhase = PhaseFinished;
  } else if (phase == PhaseFinished) {
    StopAndClose();
  } else {
    ArmUploadTimer(TickMs);
  }
}

void UploadWindowCancel() {
  if (Closing) return;
  if (UploadPhase.load() == PhaseCompleted) {
    StopAndClose();
    UploadPhase = PhaseFinished;
    return;
  }
  if (!AskAbortUpload()) return;
  StopAndClose();
  ShowUploadMessage(Box::Aborted, false);
}

void UploadWindowClose() {
  if (Closing) return;
  if (AskAbortUpload()) StopAndClose();
}
