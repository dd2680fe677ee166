// The upload engine: the UploadWorker thread that drives the adapter's flash loader and
// sends the six images, steered by the shared UploadPhase.
#pragma once

#include <atomic>
#include <cstddef>

#include "run_facts.h"

// The values the engine and the upload window exchange, kept as numbered since the first
// version: 0 not begun, 1-3 the images, 10-12 awaiting a prompt, 20-21 done, 100 failed.
enum UploadPhaseValue : int {
  PhaseStart = 0,
  PhaseAwaitEraseConfirm = 10,
  PhaseAwaitSelect = 11,
  PhaseAwaitUploadRequest = 12,
  PhaseLoadImage = 1,
  PhaseSendLines = 2,
  PhaseAllSent = 3,
  PhaseCompleted = 20,
  PhaseFinished = 21,
  PhaseImageMissing = 100,
};

// Written by the UploadWorker (every value but PhaseStart and PhaseFinished) and by the
// upload window (PhaseStart as it opens, PhaseFinished at the end); read by both and by
// the main window after the upload window has closed.
extern std::atomic<int> UploadPhase;

struct UploadContextRecord {
  // The upload window, as its front end knows it; the display operations act on it.
  void* window = nullptr;
  // Written by the upload window, read by the UploadWorker once a turn.
  std::atomic<bool> stop{false};
};

extern UploadContextRecord UploadContext;

// True from the worker's start until it returns: nothing else may use the port or the
// queue before it has ended (an aborted worker may still be in a pause).
extern std::atomic<bool> UploadWorkerActive;

// The images' bytes in the lines handed to the port whole since the upload began, counted
// as the byte counter counts them (each line with its line feed). Written by the
// UploadWorker alone; once it has ended, what a stop or a completion sent.
extern std::atomic<std::size_t> ImageBytesSent;

// Thread entry; the argument is the UploadContext.
void UploadWorker(void* context);
bool StartUploadWorker();
// Sets the stop flag and wakes the worker, which ends at its next turn.
void StopUploadWorker();
// Waits until an earlier UploadWorker has returned.
void WaitForUploadWorker();

// The display operations, carried out synchronously by the upload window's UI thread;
// on a window that no longer exists they have no effect. Each front end provides them.
void ShowUploadStatus(Step step);
void StepPartBar();
void ResetPartBar();
void StepOverallBar();
void ShowByteCounter(const UploadProgress& progress);
