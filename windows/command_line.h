// The Windows program's command line, read once at start. A shortcut or a command prompt
// gives options; Explorer, when a folder is dropped on the program's icon, gives the
// folder's path alone.
#pragma once

#include <string>

struct ProgramArgumentsRecord {
  bool allowStandIn = false;   // --allow-stand-in: flash stand-ins without asking
  std::wstring firmwareFolder; // --firmware DIR
  std::wstring droppedFolder;  // the first argument that is not an option
  std::wstring tracePath;      // --trace FILE
  std::wstring port;           // --port COMn: the list's entry selected at start
};

// Written by ReadProgramArguments before the main window opens; read-only afterwards.
extern ProgramArgumentsRecord ProgramArguments;

void ReadProgramArguments();
