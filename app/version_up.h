// The version-up command (button 1003) and the quit command, written once for every
// front end; they run on the UI thread and block it until they end.
#pragma once

#include <string>

// The adapter's answers to "AATI2" and "AATI5" as received (AnswerLine), empty until
// they came; written and read on the UI thread.
extern std::string AdapterModelLine;
extern std::string AdapterFirmwareLine;

// Both halves: the adapter check, the upload window and the final check. A call made
// while the command already runs (from a message box's loop) is ignored.
void VersionUpCommand();
// True while VersionUpCommand runs; front ends ignore Cancel and quit meanwhile.
bool VersionUpRunning();
// Cancel, Esc or the close box of the main window: stops the ReaderThread once any
// aborted upload's worker has ended.
void QuitCommand();
