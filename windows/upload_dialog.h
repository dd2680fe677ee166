// The upload window's dialog procedure, for the main window that opens it.
#pragma once

#include <windows.h>

INT_PTR CALLBACK UploadDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
