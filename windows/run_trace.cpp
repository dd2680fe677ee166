/*
 * Opens the run's optional trace and later closes it with the exit status as its last event,
 * reporting either failure in a box.
 */
#include "run_trace.h"

#include <windows.h>

#include "texts.h"
#include "trace.h"
#include "text_win32.h"

namespace {

bool TraceStarted = false;

// The box has no owner: it shows before the main window or after it has gone.
void SayTraceFault(const char* what, const std::string& error) {
  std::wstring said = WideFromShiftJis(what) + L"\r\n\r\n" + WideFromUtf8(error);
  MessageBoxW(nullptr, said.c_str(), WideFromShiftJis(text::CaptionTrace).c_str(), MB_ICONERROR);
}

}  // namespace

bool StartRunTrace(const std::string& path) {
  // An empty path counts as success but leaves TraceStarted false, so EndRunTrace just hands back
  // its argument.
  if (path.empty()) return true;
  std::string error;
  if (!TraceOpen(path.c_str(), error)) {
    SayTraceFault(text::TraceNotCreated, error);
    return false;
  }
  TraceStarted = true;
  return true;
}

int EndRunTrace(int exitStatus) {
  if (!TraceStarted) return exitStatus;
  TraceEvent("exit", std::to_string(exitStatus));
  std::string error;
  // A failed close is reported, yet the exit status stays unchanged.
  if (!TraceClose(error)) SayTraceFault(text::TraceIncomplete, error);
  return exitStatus;
}
