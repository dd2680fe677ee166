// The vendor's files at run time in the Windows program: the folder named by --firmware,
// else a folder dropped on the program's icon, else the program's own folder when an
// image file lies there. A good set replaces the built-in one; a bad or incomplete set
// never falls back to it: Version-up then sends nothing.
#pragma once

#include <windows.h>

// Picks the folder and reads its set; called once, before the main window opens.
void LoadChosenFirmware();
// Once the main window shows: the box naming the folder whose files will be flashed, or
// the box that names the bad file, its line and the reason. Nothing when the built-in
// set is used.
void ShowFirmwareChoice(HWND owner);
// False, after showing the refusal again, when the chosen folder's set was refused.
bool FirmwareReady(HWND owner);
