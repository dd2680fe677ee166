// The main window as the version-up command and the serial link see it. Each front end
// (the Win32 dialog, the Linux terminal program, the tests' fake) provides these.
#pragma once

#include <string>

// Sets the status line, control 1010, and repaints it at once.
void ShowStatus(const char* text);
// An OK-only message box without owner or icon; returns once the user has closed it.
void ShowMessage(const char* text, const char* caption);
void DisableVersionUp();
// Runs the upload window modally; false when it could not be created.
bool RunUploadWindow();
// The text of the port list's selected entry; false when no entry is selected.
bool SelectedPortName(std::string& name);
