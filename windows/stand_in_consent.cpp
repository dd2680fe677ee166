#include "stand_in_consent.h"

#include "command_line.h"
#include "firmware_dir.h"
#include "texts.h"
#include "text_win32.h"

// The box is owned by the main window, so Version-up cannot be pressed again behind it.
bool StandInConsented(HWND owner) {
  if (!StandInImagesInUse() || ProgramArguments.allowStandIn) return true;
  int answer = MessageBoxW(owner, WideFromShiftJis(text::StandInWarning).c_str(),
                           WideFromShiftJis(text::CaptionStandIn).c_str(),
                           MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
  return answer == IDYES;
}
