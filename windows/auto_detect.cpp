#include "auto_detect.h"

#include <string>
#include <vector>

#include "main_dialog.h"
#include "main_window.h"
#include "port_box.h"
#include "port_probe.h"
#include "serial_link.h"
#include "texts.h"
#include "upload_engine.h"
#include "version_up.h"

namespace {

bool CommandRunning = false;

std::string SeveralFound(const std::vector<std::string>& ports) {
  std::string said = text::AdaptersFound;
  for (std::size_t i = 0; i < ports.size(); ++i) said += (i == 0 ? "" : " ") + ports[i];
  return said + text::PickOnePort;
}

}  // namespace

void AutoDetectCommand(HWND list) {
  if (CommandRunning) return;
  CommandRunning = true;
  // A stopped upload leaves its port open, and the probe opens every port exclusively;
  // the adapter's own port must be free to be found.
  WaitForUploadWorker();
  ClosePort();
  ShowStatusText(text::SearchingAdapter);
  std::vector<std::string> found = AdapterPorts(ProbePorts(ListedPorts(list)));
  if (found.size() == 1 && SelectPortEntry(list, found[0])) {
    ShowStatusText((text::AdapterFound + found[0]).c_str());
    VersionUpCommand();
  } else {
    ShowStatus(Step::Idle);
    std::string said = found.size() > 1 ? SeveralFound(found) : text::AdapterNotFound;
    ShowMessageText(said.c_str(), text::CaptionStatus);
  }
  CommandRunning = false;
}

bool AutoDetectRunning() { return CommandRunning; }
