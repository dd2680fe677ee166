#include "fake_main_window.h"

#include "main_window.h"

FakeMainWindowRecord FakeMainWindow;

void ShowStatus(const char* text) { FakeMainWindow.statuses.push_back(text); }

void ShowMessage(const char* text, const char* caption) {
  FakeMainWindow.messages.push_back(std::string(caption) + "|" + text);
}

void DisableVersionUp() { FakeMainWindow.versionUpDisabled = true; }

bool RunUploadWindow() { return false; }

bool SelectedPortName(std::string& name) {
  if (FakeMainWindow.selectedPort.empty()) return false;
  name = FakeMainWindow.selectedPort;
  return true;
}
