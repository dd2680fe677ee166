#include "stand_in_consent_win32.h"

#include <shellapi.h>

#include <cwchar>

#include "firmware_info.h"
#include "texts.h"
#include "wide_text_win32.h"

namespace {

bool StandInAllowed = false;

}  // namespace

void ReadStandInFlag() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr) return;
  for (int i = 1; i < count; ++i) {
    if (std::wcscmp(args[i], L"--allow-stand-in") == 0) StandInAllowed = true;
  }
  LocalFree(args);
}

// The box is owned by the main window, so Version-up cannot be pressed again behind it.
bool StandInConsented(HWND owner) {
  if (!FirmwareIsStandIn() || StandInAllowed) return true;
  int answer = MessageBoxW(owner, WideFromShiftJis(text::StandInWarning).c_str(),
                           WideFromShiftJis(text::CaptionStandIn).c_str(),
                           MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
  return answer == IDYES;
}
