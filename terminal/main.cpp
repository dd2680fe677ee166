// kt90rx-downloader for Linux: the main window with its Version-up button pressed once.
#include <cstdio>
#include <string>
#include <vector>

#include "check_command.h"
#include "command_line.h"
#include "fact_texts.h"
#include "firmware_dir.h"
#include "firmware_info.h"
#include "json_events.h"
#include "kt90_version.h"
#include "main_window.h"
#include "port_description.h"
#include "port_list.h"
#include "port_probe.h"
#include "run_trace.h"
#include "serial_link.h"
#include "station.h"
#include "terminal.h"
#include "trace.h"
#include "version_up.h"

namespace {

TermOptionsRecord& Options = TermOptions;
bool VersionUpDisabled = false;

int PrintVersion() {
  std::string source =
      Options.firmwareFolder.empty() ? "supplied with the build" : "from " + Options.firmwareFolder;
  std::printf("kt90rx-downloader " KT90_VERSION "\nfirmware: %s\n",
              StandInImagesInUse()
                  ? ("stand-in images " + source +
                     " (NOT the adapter's firmware: do not flash a real adapter)").c_str()
                  : ("images " + source).c_str());
  return 0;
}

// A bad file is named with its line and reason; nothing has been sent yet.
bool LoadFirmwareFolder() {
  FirmwareDirFault fault;
  if (Options.firmwareFolder.empty() || LoadFirmwareDir(Options.firmwareFolder, fault)) return true;
  std::fprintf(stderr, "%s\nkt90rx-downloader: firmware not loaded, nothing sent\n",
               FaultLine(fault).c_str());
  return false;
}

// Flashing the stand-ins leaves a real adapter without working firmware, so it takes the
// user's word for it.
bool StandInConsented() {
  if (!StandInImagesInUse() || Options.allowStandIn) return true;
  std::fprintf(stderr,
               "kt90rx-downloader: this build carries the stand-in firmware images, not the\n"
               "  adapter's firmware; flashing them leaves a real adapter unusable. Nothing\n"
               "  was sent. Give the vendor's images with --firmware DIR, or add\n"
               "  --allow-stand-in to flash the stand-ins into the simulator.\n"
               "  See \"Flashing a real adapter\" in README.md.\n");
  return false;
}

int ListPortsCommand() {
  for (const std::string& port : ListPorts())
    std::printf("%s\n", Options.listQuiet ? port.c_str() : DescriptionLine(DescribePort(port)).c_str());
  return 0;
}

// Prints a line per port and the outcome; true with `found` when exactly one adapter
// answered.
bool FindAdapter(std::vector<std::string> ports, std::string& found) {
  if (ports.empty()) ports = ListPorts();
  std::vector<PortProbe> probes = ProbePorts(ports);
  for (const PortProbe& probe : probes)
    std::printf("%s: %s\n", probe.port.c_str(), VerdictText(probe).c_str());
  std::vector<std::string> adapters = AdapterPorts(probes);
  if (adapters.size() == 1) {
    found = adapters.front();
    std::printf("found: %s\n", found.c_str());
    return true;
  }
  if (adapters.empty()) {
    std::printf("no adapter found\n");
  } else {
    std::printf("several adapters:");
    for (const std::string& port : adapters) std::printf(" %s", port.c_str());
    std::printf("\n");
  }
  std::fflush(stdout);
  return false;
}

int FindCommand() {
  std::string found;
  return FindAdapter(Options.findPorts, found) ? 0 : 1;
}

// --list and --find end the program once they have printed their lines.
bool RunsOnAPort(int& exitCode) {
  if (Options.listAsked) {
    exitCode = ListPortsCommand();
    return false;
  }
  // With `--port auto`, the devices given to --find are where the adapter is looked for.
  if (Options.findAsked && Options.port != AutoPort) {
    exitCode = FindCommand();
    return false;
  }
  return true;
}

}  // namespace

void ShowStatus(Step step) {
  if (SerialPort.LineLost.load()) SayLineLost();
  JsonAdapterRecord(false);
  std::printf("%s\n", StepText(step));
  std::fflush(stdout);
  TraceEvent("status", StepText(step));
  JsonStatusRecord(step);
}

void ShowMessage(Box box) {
  if (SerialPort.LineLost.load()) SayLineLost();
  std::printf("%s\n", BoxedText(box).c_str());
  std::fflush(stdout);
  TraceEvent("message", BoxedText(box));
  WaitForEnter();
  TraceEvent("answer", "ok");
  JsonBoxRecord(box, BoxAnswer::Ok);
}

void DisableVersionUp() { VersionUpDisabled = true; }

bool SelectedPortName(std::string& name) {
  if (Options.port.empty()) return false;
  name = Options.port;
  return true;
}

namespace {

// Every ending after the options were read: the trace's last lines and the end record.
int Ended(int exitStatus, bool completed, const std::string& cause = "",
          const std::string& message = "") {
  JsonEndRecord(exitStatus, completed, cause, message);
  return EndRunTrace(exitStatus);
}

// The port the run is on: the one named, else the first listed; with `--port auto` the
// one where exactly one adapter answered (nothing more is sent anywhere otherwise).
bool ChoosePort() {
  if (Options.port.empty()) {
    std::vector<std::string> ports = ListPorts();
    if (ports.empty()) {
      std::fprintf(stderr, "kt90rx-downloader: no serial port found; name one with --port\n");
      return false;
    }
    Options.port = ports.front();
  }
  return Options.port != AutoPort || FindAdapter(Options.findPorts, Options.port);
}

int RunVersionUp() {
  TerminalStart();
  ShowStatus(Step::Idle);
  VersionUpCommand();
  bool lineLost = SerialPort.LineLost.load();
  std::string openError = SerialPort.openError;
  QuitCommand();
  TerminalRestore();
  if (lineLost) SayLineLost();
  if (!openError.empty()) ReportOpenError(Options.port, openError);
  TraceEvent("outcome", VersionUpDisabled ? "version-up completed" : "version-up not completed");
  const char* cause = !openError.empty() ? "cannot-open" : lineLost ? "line-lost" : "";
  return Ended(VersionUpDisabled ? 0 : 1, VersionUpDisabled, cause, openError);
}

}  // namespace

int main(int argc, char** argv) {
  int exitCode = 0;
  if (!ReadTermArguments(argc, argv, exitCode)) return exitCode;
  if (Options.json && !JsonEventsBegin()) return 2;
  if (!RunsOnAPort(exitCode)) return exitCode;
  if (!LoadFirmwareFolder()) return Ended(2, false, "firmware");
  if (Options.versionAsked) return PrintVersion();
  // Checking the adapter writes nothing to its flash: no consent is needed for it.
  if (!Options.checkOnly && !StandInConsented()) return Ended(2, false, "stand-in");
  if (Options.stationAsked) return StationCommand();
  if (!StartRunTrace(Options.tracePath)) return Ended(2, false, "trace");
  if (!ChoosePort()) return Ended(1, false, "no-port");
  std::printf("port: %s\n", Options.port.c_str());
  JsonStartRecord(Options.port, Options.checkOnly);
  if (!Options.checkOnly) return RunVersionUp();
  int status = CheckCommand(Options.port);
  return Ended(status, status == 0, CheckReason, SerialPort.openError);
}
