// The main window as the tests see it: every text and box is recorded.
#pragma once

#include <string>
#include <vector>

struct FakeMainWindowRecord {
  std::vector<std::string> statuses;
  std::vector<std::string> messages;  // "caption|text"
  std::string selectedPort;
  bool versionUpDisabled = false;
};

extern FakeMainWindowRecord FakeMainWindow;
