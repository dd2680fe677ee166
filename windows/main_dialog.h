// The main dialog's status line and OK box for the Windows program's own texts, those of
// its port search; the core's steps and boxes come to the same controls through
// seams/main_window.h (main.cpp holds both).
#pragma once

void ShowStatusText(const char* text);
void ShowMessageText(const char* text, const char* caption);
