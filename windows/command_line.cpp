/*
 * Copies the recognised arguments into ProgramArguments in one pass; a repeated option keeps its
 * last value, while the dropped folder keeps its first.
 */
#include "command_line.h"

#include <windows.h>

#include <shellapi.h>

ProgramArgumentsRecord ProgramArguments;

namespace {

// An option with its value; false when `args[i]` is not `name` or has no value after it.
bool TakeValue(LPWSTR* args, int count, int& i, const wchar_t* name, std::wstring& value) {
  if (std::wstring(args[i]) != name || i + 1 >= count) return false;
  // Moves the caller's index onto the value, so the loop does not take it for a dropped folder.
  value = args[++i];
  return true;
}

}  // namespace

void ReadProgramArguments() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr) return;
  ProgramArgumentsRecord& read = ProgramArguments;
  for (int i = 1; i < count; ++i) {
    std::wstring arg = args[i];
    if (arg == L"--allow-stand-in") {
      read.allowStandIn = true;
      continue;
    }
    if (TakeValue(args, count, i, L"--firmware", read.firmwareFolder)) continue;
    if (TakeValue(args, count, i, L"--trace", read.tracePath)) continue;
    if (TakeValue(args, count, i, L"--port", read.port)) continue;
    // An option that is unknown or lacks its value also gets here, and its leading dashes keep it
    // out.
    if (read.droppedFolder.empty() && arg.rfind(L"--", 0) != 0) read.droppedFolder = arg;
  }
  LocalFree(args);
}
