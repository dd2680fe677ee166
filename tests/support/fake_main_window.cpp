#include "fake_main_window.h"

#include "fact_texts.h"
#include "main_window.h"

FakeMainWindowRecord FakeMainWindow;

void ShowStatus(Step step) { FakeMainWindow.statuses.push_back(StepText(step)); }

void ShowMessage(Box box) {
  FakeMainWindow.messages.push_back(std::string(BoxCaption(box)) + "|" + BoxText(box));
}

void DisableVersionUp() { FakeMainWindow.versionUpDisabled = true; }

bool RunUploadWindow() { return false; }

bool SelectedPortName(std::string& name) {
  if (FakeMainWindow.selectedPort.empty()) return false;
  name = FakeMainWindow.selectedPort;
  return true;
}
