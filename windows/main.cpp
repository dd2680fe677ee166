// The Win32 front end: the program's entry, the main dialog (resource 106) and the
// main-window operations the version-up command calls. Everything here runs on the UI
// thread.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "auto_detect.h"
#include "command_line.h"
#include "fact_texts.h"
#include "firmware_folder.h"
#include "ids.h"
#include "main_dialog.h"
#include "main_window.h"
#include "port_box.h"
#include "port_names.h"
#include "run_trace.h"
#include "serial_link.h"
#include "stand_in_consent.h"
#include "trace.h"
#include "upload_dialog.h"
#include "version_up.h"
#include "text_win32.h"

namespace {

// Set once, by WinMain and the main dialog's initialisation.
HINSTANCE AppInstance = nullptr;
HWND MainWindow = nullptr;
bool VersionUpCompleted = false;

// Posted by the main dialog's initialisation: the firmware box shows over the window,
// once it is on the screen.
constexpr UINT ShowFirmwareMessage = WM_APP + 1;

HWND Control(int id) { return GetDlgItem(MainWindow, id); }

bool CommandRunning() { return VersionUpRunning() || AutoDetectRunning(); }

// `--port COMn` picks its entry, so that a shop can start one copy per adapter from
// shortcuts; a port the list lacks leaves the list's own choice.
void SelectChosenPort() {
  std::string port = Utf8FromWide(ProgramArguments.port);
  for (char& c : port)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (!port.empty()) SelectPortEntry(Control(IDC_PORT_LIST), port);
}

void InitMainWindow(HWND window) {
  MainWindow = window;
  FillPortBox(Control(IDC_PORT_LIST));
  SelectChosenPort();
  std::string port;
  if (SelectedPortName(port)) SerialPort.portName = port;
  ShowStatus(Step::Idle);
}

// The command parameter is compared whole (notification code and id together), so only
// a click or a key that maps to the id counts. True when the command is handled.
bool OnCommand(WPARAM command) {
  if (command == IDC_VERSION_UP) {
    // A press from a running command's message box is ignored, and must not ask first.
    if (CommandRunning() || !FirmwareReady(MainWindow) || !StandInConsented(MainWindow))
      return true;
    HWND list = Control(IDC_PORT_LIST);
    if (AutoDetectSelected(list))
      AutoDetectCommand(list);
    else
      VersionUpCommand();
    return true;
  }
  if (command != IDC_QUIT && command != IDCANCEL) return false;
  // The command's message boxes have no owner, so this window stays live behind them;
  // quitting from there would pull the port from under the running command.
  if (CommandRunning()) return true;
  QuitCommand();
  EndDialog(MainWindow, static_cast<INT_PTR>(command));
  return true;
}

INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitMainWindow(window);
      PostMessageW(window, ShowFirmwareMessage, 0, 0);
      return TRUE;
    case ShowFirmwareMessage:
      ShowFirmwareChoice(window);
      return TRUE;
    case WM_COMMAND:
      return OnCommand(wParam);
    default:
      return FALSE;
  }
}

}  // namespace

void ShowStatusText(const char* text) {
  SetDlgItemTextW(MainWindow, IDC_STATUS, WideFromShiftJis(text).c_str());
  // The command blocks this thread; without this the user would see only its last text.
  UpdateWindow(Control(IDC_STATUS));
  TraceEvent("status", Utf8FromShiftJis(text));
}

void ShowMessageText(const char* text, const char* caption) {
  TraceEvent("message", "[" + Utf8FromShiftJis(caption) + "] " + Utf8FromShiftJis(text));
  MessageBoxW(nullptr, WideFromShiftJis(text).c_str(), WideFromShiftJis(caption).c_str(), 0);
  TraceEvent("answer", "ok");
}

void ShowStatus(Step step) { ShowStatusText(StepText(step)); }

void ShowMessage(Box box) { ShowMessageText(BoxText(box), BoxCaption(box)); }

void DisableVersionUp() {
  VersionUpCompleted = true;
  HWND button = Control(IDC_VERSION_UP);
  // A disabled button cannot keep the focus; hand it to Cancel, the only way on, so that
  // the keyboard still works.
  if (GetFocus() == button)
    SendMessageW(MainWindow, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(IDC_QUIT)), TRUE);
  EnableWindow(button, FALSE);
}

bool RunUploadWindow() {
  // The upload window's progress bars need their class registered before it opens.
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&classes);
  INT_PTR result = DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(IDD_UPLOAD), MainWindow,
                                   UploadDialogProc, 0);
  return result != -1;
}

bool SelectedPortName(std::string& name) {
  std::string entry;
  if (!SelectedEntry(Control(IDC_PORT_LIST), entry)) return false;
  name = PortOfEntry(entry);
  return true;
}

// A trace that cannot be written ends the program before any port is opened (the port
// list opens each one to see whether it can be).
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  AppInstance = instance;
  ReadProgramArguments();
  if (!StartRunTrace(Utf8FromWide(ProgramArguments.tracePath))) return 2;
  LoadChosenFirmware();
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, MainDialogProc, 0);
  TraceEvent("outcome", VersionUpCompleted ? "version-up completed" : "version-up not completed");
  return EndRunTrace(0);
}
