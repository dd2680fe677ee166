// The upload window (resource 107) on Win32: its dialog procedure turns window messages
// into the upload window's rules, and its controls carry out the view and display
// operations. The display operations come from the UploadWorker and reach the UI thread
// as synchronous messages, so they act in order with the window's own handling and have
// no effect once the window is gone.
#include "upload_dialog.h"

#include <commctrl.h>

#include "fact_texts.h"
#include "ids.h"
#include "os_thread.h"
#include "trace.h"
#include "upload_engine.h"
#include "upload_window.h"
#include "text_win32.h"

namespace {

enum DisplayMessage : UINT {
  ShowStatusMessage = WM_APP + 1,
  StepPartMessage,
  ResetPartMessage,
  StepOverallMessage,
  ShowCounterMessage,
};

constexpr int ProgressMaximum = 100;

HWND UploadWindow() { return static_cast<HWND>(UploadContext.window); }

void SetText(HWND window, int id, LPARAM text) {
  SetDlgItemTextW(window, id, WideFromShiftJis(reinterpret_cast<const char*>(text)).c_str());
}

void StepBar(HWND window, int id) { SendDlgItemMessageW(window, id, PBM_STEPIT, 0, 0); }

// The display operations, on the UI thread.
bool OnDisplay(HWND window, UINT message, LPARAM lParam) {
  switch (message) {
    case ShowStatusMessage: SetText(window, IDC_UPLOAD_STATUS, lParam); return true;
    case StepPartMessage: StepBar(window, IDC_PART_BAR); return true;
    case ResetPartMessage: SendDlgItemMessageW(window, IDC_PART_BAR, PBM_SETPOS, 0, 0); return true;
    case StepOverallMessage: StepBar(window, IDC_OVERALL_BAR); return true;
    case ShowCounterMessage: SetText(window, IDC_BYTE_COUNTER, lParam); return true;
    default: return false;
  }
}

void Display(DisplayMessage message, const char* text = nullptr) {
  SendMessageW(UploadWindow(), message, 0, reinterpret_cast<LPARAM>(text));
}

int Ask(Box box, HWND owner, UINT type) {
  return MessageBoxW(owner, WideFromShiftJis(BoxText(box)).c_str(),
                     WideFromShiftJis(BoxCaption(box)).c_str(), type);
}

// The trace holds the box as the Linux program's, in UTF-8.
std::string Boxed(Box box) { return Utf8FromShiftJis(BoxedText(box).c_str()); }

}  // namespace

INT_PTR CALLBACK UploadDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      UploadContext.window = window;
      return UploadWindowInit();
    case WM_TIMER:
      if (wParam != ID_UPLOAD_TIMER) return FALSE;
      UploadWindowTimer();
      return TRUE;
    case WM_COMMAND:
      if (wParam != IDCANCEL) return FALSE;
      UploadWindowCancel();
      return TRUE;
    case WM_CLOSE:
      UploadWindowClose();
      return TRUE;
    case WM_DESTROY:
      return TRUE;
    default:
      return OnDisplay(window, message, lParam);
  }
}

void InitProgressBars() {
  for (int id : {IDC_PART_BAR, IDC_OVERALL_BAR}) {
    SendDlgItemMessageW(UploadWindow(), id, PBM_SETRANGE, 0, MAKELPARAM(0, ProgressMaximum));
    SendDlgItemMessageW(UploadWindow(), id, PBM_SETSTEP, 1, 0);
  }
}

bool ArmUploadTimer(std::uint32_t milliseconds) {
  return SetTimer(UploadWindow(), ID_UPLOAD_TIMER, milliseconds, nullptr) != 0;
}

void StopUploadTimer() { KillTimer(UploadWindow(), ID_UPLOAD_TIMER); }

void EndUploadWindow() { EndDialog(UploadWindow(), 0); }

void UploadPause(std::uint32_t milliseconds) { OsSleep(milliseconds); }

bool AskAbortUpload() {
  TraceEvent("question", Boxed(Box::AskAbort));
  bool yes = Ask(Box::AskAbort, nullptr, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
  TraceEvent("answer", yes ? "yes" : "no");
  return yes;
}

void ShowUploadMessage(Box box, bool owned) {
  TraceEvent("message", Boxed(box));
  Ask(box, owned ? UploadWindow() : nullptr, MB_OK);
  TraceEvent("answer", "ok");
}

void ShowUploadStatus(Step step) { Display(ShowStatusMessage, StepText(step)); }
void StepPartBar() { Display(StepPartMessage); }
void ResetPartBar() { Display(ResetPartMessage); }
void StepOverallBar() { Display(StepOverallMessage); }
void ShowByteCounter(const UploadProgress& progress) {
  Display(ShowCounterMessage, ByteCounterText(progress).c_str());
}
