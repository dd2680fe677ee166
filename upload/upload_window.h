// The upload window's rules, written once; each front end turns its window messages
// into these calls and provides the UploadView operations below.
#pragma once

#include <cstdint>

#include "run_facts.h"

// The window's initialisation; returns true (the dialog manager sets the focus).
bool UploadWindowInit();
// The tick of UploadTimer.
void UploadWindowTimer();
// IDCANCEL: the Esc key.
void UploadWindowCancel();
// WM_CLOSE: the close box, the system menu's Close, Alt+F4.
void UploadWindowClose();

// What the rules ask of the window, on the UI thread.
void InitProgressBars();  // both bars: range 0..100, step 1
bool ArmUploadTimer(std::uint32_t milliseconds);
void StopUploadTimer();
void EndUploadWindow();
void UploadPause(std::uint32_t milliseconds);  // a plain sleep of the UI thread
// The abort question (Box::AskAbort), Yes/No with No the default, no owner; true for Yes.
bool AskAbortUpload();
// An OK-only box; owned by the upload window when `owned`.
void ShowUploadMessage(Box box, bool owned);

// Starts the UploadWorker; tests of the window rules replace it.
extern bool (*StartUploadThread)();
