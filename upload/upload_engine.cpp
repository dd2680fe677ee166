#include "upload_engine.h"

#include <cstring>
#include <string>

#include "adapter_commands.h"
#include "firmware_images.h"
#include "image_lines.h"
#include "os_thread.h"
#include "prompt_text.h"
#include "receive_queue.h"
#include "serial_link.h"

std::atomic<int> UploadPhase{PhaseStart};
UploadContextRecord UploadContext;
std::atomic<bool> UploadWorkerActive{false};
std::atomic<std::size_t> ImageBytesSent{0};

namespace {

constexpr std::uint32_t PromptPauseMs = 1000;
// A prompt has no time limit: the wait for its next byte ends with the byte or the stop
// flag, each of which wakes it; this only bounds a wait that nothing wakes.
constexpr std::uint32_t PromptLookMs = 1000;

// Private to the UploadWorker thread. The short names are the loader protocol's: k the
// next image to open, T the whole set's length, S the bytes consumed over all images, L the
// current image's length and P the bytes of it consumed.
struct EngineState {
  int k = 0;
  std::size_t T = 0, S = 0, L = 0, P = 0;
  int partSteps = 0, overallSteps = 0;
  const char* ImageCursor = nullptr;
  const char* imageEnd = nullptr;
  std::string PromptText;
  const std::atomic<bool>* stop = nullptr;
};

const char* AwaitedPrompt(int phase) {
  switch (phase) {
    case PhaseAwaitEraseConfirm: return adapter::EraseQuestion;
    case PhaseAwaitSelect: return adapter::SelectQuestion;
    default: return adapter::UploadRequest;
  }
}

void Start(EngineState& e) {
  e.T = e.S = 0;
  e.overallSteps = 0;
  ImageBytesSent.store(0);
  SendCommand(adapter::EnterLoader);
  UploadPhase = PhaseAwaitEraseConfirm;
  e.PromptText.clear();
}

void AnswerPrompt(int phase) {
  if (phase == PhaseAwaitEraseConfirm) {
    UploadPhase = PhaseAwaitSelect;
    SendCommand(adapter::Confirm);
    OsSleep(PromptPauseMs);
    ShowUploadStatus(Step::Erasing);
  } else if (phase == PhaseAwaitSelect) {
    UploadPhase = PhaseAwaitUploadRequest;
    SendCommand(adapter::Confirm);
    OsSleep(PromptPauseMs);
  } else {
    UploadPhase = PhaseLoadImage;
    OsSleep(PromptPauseMs);
  }
}

// Waits for what wakes the worker (a byte queued, the stop flag), with a mark taken
// before the worker last looked; a stop already asked for is not waited for.
void AwaitWake(const EngineState& e, std::uint32_t mark) {
  if (!e.stop->load()) OsAwaitWake(mark, PromptLookMs);
}

void AwaitPrompt(EngineState& e, int phase) {
  std::uint32_t mark = OsWakeMark();
  std::uint8_t byte;
  if (!FetchByte(byte)) {
    AwaitWake(e, mark);
    return;
  }
  if (PromptArrived(e.PromptText, byte, AwaitedPrompt(phase))) AnswerPrompt(phase);
}

bool LoadImage(EngineState& e) {
  if (e.k == 0) e.T = TotalLength();
  e.L = ImageLength(e.k);
  e.P = 0;
  e.partSteps = 0;
  UploadPhase = PhaseSendLines;
  const char* image = OpenImage(e.k);
  if (image == nullptr) {
    UploadPhase = PhaseImageMissing;
    return false;
  }
  e.ImageCursor = image;
  e.imageEnd = image + e.L;
  e.k += 1;
  ShowUploadStatus(Step::Uploading);
  return true;
}

void ShowProgress(EngineState& e) {
  int p = static_cast<int>(e.P * 100 / e.L);
  if (p == e.partSteps) return;
  StepPartBar();
  if (e.partSteps < 100) e.partSteps += 1;
  int q = static_cast<int>(e.S * 100 / e.T);
  if (q != e.overallSteps) {
    StepOverallBar();
    e.overallSteps += 1;
  }
  // k, the next image to open, counts from 1 the image being sent.
  ShowByteCounter(UploadProgress{e.S, e.T, e.k, ImageCount, e.overallSteps});
}

void SendLine(EngineState& e) {
  if (e.P >= e.L) {
    ResetPartBar();
    UploadPhase = e.k < ImageCount ? PhaseAwaitSelect : PhaseAllSent;
    return;
  }
  ImageLine line = NextImageLine(e.ImageCursor, e.imageEnd);
  e.P += line.consumed;
  e.S += line.consumed;
  bool whole = line.length == 0 || SendBytes(line.text, line.length);
  if (whole) ImageBytesSent.fetch_add(line.consumed);
  e.ImageCursor += line.consumed;
  ShowProgress(e);
}

// One turn of the phase the engine is in; false when the thread is to end at once.
bool Turn(EngineState& e) {
  int phase = UploadPhase.load();
  switch (phase) {
    case PhaseStart: Start(e); break;
    case PhaseAwaitEraseConfirm:
    case PhaseAwaitSelect:
    case PhaseAwaitUploadRequest: AwaitPrompt(e, phase); break;
    case PhaseLoadImage: return LoadImage(e);
    case PhaseSendLines: SendLine(e); break;
    case PhaseAllSent:
      ShowUploadStatus(Step::UploadDone);
      UploadPhase = PhaseCompleted;
      break;
    default: AwaitWake(e, OsWakeMark()); break;
  }
  return true;
}

}  // namespace

void UploadWorker(void* context) {
  auto* upload = static_cast<UploadContextRecord*>(context);
  EngineState e;
  e.stop = &upload->stop;
  while (!upload->stop.load() && Turn(e)) {
  }
  // An upload stopped short lets its last line leave whole: a record cut in half would be
  // the adapter's to make sense of.
  int phase = UploadPhase.load();
  if (phase != PhaseCompleted && phase != PhaseFinished) DrainOutput();
  UploadWorkerActive.store(false, std::memory_order_release);
}

bool StartUploadWorker() {
  UploadWorkerActive.store(true);
  if (OsStartDetachedThread(UploadWorker, &UploadContext)) return true;
  UploadWorkerActive.store(false);
  return false;
}

void WaitForUploadWorker() {
  // The worker's thread wakes this as it ends, after clearing the flag.
  constexpr std::uint32_t LookMs = 1000;
  for (;;) {
    std::uint32_t mark = OsWakeMark();
    if (!UploadWorkerActive.load(std::memory_order_acquire)) return;
    OsAwaitWake(mark, LookMs);
  }
}

void StopUploadWorker() {
  UploadContext.stop.store(true);
  OsWake();
}
