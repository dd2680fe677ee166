// The main window as the version-up command and the serial link see it. Each front end
// (the Win32 dialog, the Linux terminal program, the tests' fake) provides these.
#pragma once

#include <string>

#include "run_facts.h"

// Sets the status line, control 1010, to the step's text and repaints it at once.
void ShowStatus(Step step);
// An OK-only message box without owner or icon; returns once the user has closed it.
void ShowMessage(Box box);
void DisableVersionUp();
// Runs the upload window modally; false when it could not be created.
bool RunUploadWindow();
// The text of the port list's selected entry; false when no entry is selected.
bool SelectedPortName(std::string& name);
