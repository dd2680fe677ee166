// kt90rx-downloader for Linux: the main window with its Version-up button pressed once.
#include <cstdio>
#include <string>
#include <vector>

#include "check_command.h"
#include "firmware_dir.h"
#include "firmware_info.h"
#include "kt90_version.h"
#include "main_window.h"
#include "port_description.h"
#include "port_list.h"
#include "port_probe.h"
#include "run_trace.h"
#include "serial_link.h"
#include "terminal.h"
#include "texts.h"
#include "trace.h"
#include "version_up.h"

namespace {

// Empty until --port names a device or main takes the first listed one; "auto" is replaced by the
// device found before any version-up or check uses it.
std::string ChosenPort;
// Set through DisableVersionUp; with no button to grey out, main reads it as the run's success
// flag.
bool VersionUpDisabled = false;
bool CheckOnly = false;
std::string TracePath;
std::string FirmwareFolder;
bool StandInAllowed = false;
bool VersionAsked = false;
bool ListAsked = false;
bool ListQuiet = false;
bool FindAsked = false;
// Left empty by a bare --find, which FindAdapter takes as every listed port.
std::vector<std::string> FindPorts;

// `--port auto`: the port is the one `--find` finds.
constexpr const char* AutoPort = "auto";

constexpr const char* Usage =
    "Usage: kt90rx-downloader [--port DEVICE] [--firmware DIR] [--allow-stand-in] [--trace FILE]\n"
    "  or:  kt90rx-downloader --check [--port DEVICE] [--trace FILE]\n"
    "  or:  kt90rx-downloader --find [DEVICE...]\n"
    "  or:  kt90rx-downloader --port auto [--check] [--find DEVICE...] [...]\n"
    "  or:  kt90rx-downloader --list [--quiet] | --help | --version [--firmware DIR]\n"
    "\n"
    "Rewrites the flash firmware of a KT90RX PHS data-communication adapter on a serial\n"
    "port: identifies the adapter, uploads the six embedded firmware images and checks\n"
    "that the adapter answers again.\n"
    "\n"
    "  --port DEVICE     the adapter's serial device (default: the first listed port);\n"
    "                    'auto' runs on the one port where --find finds the adapter,\n"
    "                    among the devices given to --find, else every listed port\n"
    "  --check           only check the adapter at 38400 bps (AATE, AATI2, AATI5): show\n"
    "                    its model and firmware version lines; writes nothing to its\n"
    "                    flash. Exit status 0 when the right adapter answered both, else 1\n"
    "  --trace FILE      write every byte exchanged with the adapter, with times and\n"
    "                    line speeds, to FILE (created with mode 0600; replay it with\n"
    "                    kt90rx-sim --replay FILE)\n"
    "  --firmware DIR    upload UDATA9.hex .. UDATAE.hex from DIR (the vendor's files)\n"
    "                    instead of the images built in; each is checked first\n"
    "  --allow-stand-in  upload the stand-in images of a build that carries them (for\n"
    "                    the simulator: they are not the adapter's firmware)\n"
    "  --list            list the serial ports that can be opened, one per line, with\n"
    "                    their by-id name, driver and USB identity; --quiet: devices only\n"
    "  --find [DEVICE...] look for the adapter on the devices given, else on every listed\n"
    "                    port, all at once: each hears AATE and, if it answered, AATI2 at\n"
    "                    38400 bps, and nothing else. Exit status 0 when exactly one\n"
    "                    adapter answered, else 1\n"
    "  --version         the program's version and which firmware it would upload\n"
    "  --help            this text\n"
    "\n"
    "During the upload, Esc asks whether to abort; Ctrl-C asks too (answered yes when\n"
    "standard input is not a terminal). Exit status: 0 when the version-up completed,\n"
    "1 otherwise, 2 for a usage error.\n";

int PrintVersion() {
  std::string source =
      FirmwareFolder.empty() ? "supplied with the build" : "from " + FirmwareFolder;
  // The temporary strings behind both c_str() calls live until printf returns, so the chosen
  // pointer stays valid for the whole call.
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
  // An empty folder ends the test before LoadFirmwareDir is called, so a run without --firmware
  // cannot fail here.
  if (FirmwareFolder.empty() || LoadFirmwareDir(FirmwareFolder, fault)) return true;
  std::fprintf(stderr, "%s\nkt90rx-downloader: firmware not loaded, nothing sent\n",
               FaultLine(fault).c_str());
  return false;
}

// Flashing the stand-ins leaves a real adapter without working firmware, so it takes the
// user's word for it.
bool StandInConsented() {
  if (!StandInImagesInUse() || StandInAllowed) return true;
  std::fprintf(stderr,
               "kt90rx-downloader: this build carries the stand-in firmware images, not the\n"
               "  adapter's firmware; flashing them leaves a real adapter unusable. Nothing\n"
               "  was sent. Give the vendor's images with --firmware DIR, or add\n"
               "  --allow-stand-in to flash the stand-ins into the simulator.\n"
               "  See \"Flashing a real adapter\" in README.md.\n");
  return false;
}

int ListPortsCommand() {
  // With --quiet the conditional skips DescribePort altogether and prints the bare device name.
  for (const std::string& port : ListPorts())
    std::printf("%s\n", ListQuiet ? port.c_str() : DescriptionLine(DescribePort(port)).c_str());
  return 0;
}

// Prints a line per port and the outcome; true with `found` when exactly one adapter
// answered.
bool FindAdapter(std::vector<std::string> ports, std::string& found) {
  // The list is taken by value, so filling in the default here leaves the caller's FindPorts
  // empty.
  if (ports.empty()) ports = ListPorts();
  std::vector<PortProbe> probes = ProbePorts(ports);
  for (const PortProbe& probe : probes)
    std::printf("%s: %s\n", probe.port.c_str(), VerdictText(probe).c_str());
  std::vector<std::string> adapters = AdapterPorts(probes);
  // None and several both count as failure and leave `found` as it was: with two adapters
  // attached, choosing one could flash the wrong device.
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
  return FindAdapter(FindPorts, found) ? 0 : 1;
}

// False means the run ends with exitCode; true leaves exitCode alone and lets main go on. --help
// acts as soon as it is met, while --list and --find wait until the loop ends, so that options
// after them still count: `--list --quiet` prints devices only.
bool ParseArguments(int argc, char** argv, int& exitCode) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(Usage, stdout);
      exitCode = 0;
      return false;
    }
    if (arg == "--version") {
      VersionAsked = true;
      continue;
    }
    if (arg == "--list") {
      ListAsked = true;
      continue;
    }
    if (arg == "--quiet") {
      ListQuiet = true;
      continue;
    }
    if (arg == "--find") {
      FindAsked = true;
      // rfind with position 0 tests only for a leading "--". In `--find /dev/ttyUSB0 /dev/ttyUSB1
      // --check` it takes two devices and leaves --check to the outer loop. A repeated --find adds
      // to the list.
      while (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0)
        FindPorts.push_back(argv[++i]);
      continue;
    }
    // When the value is missing, as in a final `--port`, the test fails and the argument falls
    // through to the unknown-argument error with status 2. The same holds for --trace and
    // --firmware. If the option is repeated, the last value wins.
    if (arg == "--port" && i + 1 < argc) {
      ChosenPort = argv[++i];
      continue;
    }
    if (arg == "--check") {
      CheckOnly = true;
      continue;
    }
    if (arg == "--trace" && i + 1 < argc) {
      TracePath = argv[++i];
      continue;
    }
    if (arg == "--firmware" && i + 1 < argc) {
      FirmwareFolder = argv[++i];
      continue;
    }
    if (arg == "--allow-stand-in") {
      StandInAllowed = true;
      continue;
    }
    std::fprintf(stderr, "kt90rx-downloader: unknown argument '%s'\n\n%s", arg.c_str(), Usage);
    exitCode = 2;
    return false;
  }
  // Tested after the loop and ahead of --find, so --list wins when both are given.
  if (ListAsked) {
    exitCode = ListPortsCommand();
    return false;
  }
  // With `--port auto`, the devices given to --find are where the adapter is looked for.
  if (FindAsked && ChosenPort != AutoPort) {
    exitCode = FindCommand();
    return false;
  }
  return true;
}

}  // namespace

// A lost line is announced before the text, so the user reads the cause ahead of the step it
// affects. The flush makes each status appear at once even when standard output is a pipe.
void ShowStatus(const char* text) {
  if (SerialPort.LineLost.load()) SayLineLost();
  std::printf("%s\n", text);
  std::fflush(stdout);
  TraceEvent("status", text);
}

// Takes the place of a modal box: it blocks in WaitForEnter, so IdentifyAdapter, for one, sends
// its second AATI2 only after this returns. The trace gets one event before the wait and one after
// it.
void ShowMessage(const char* text, const char* caption) {
  if (SerialPort.LineLost.load()) SayLineLost();
  std::printf("[%s] %s\n", caption, text);
  std::fflush(stdout);
  TraceEvent("message", std::string("[") + caption + "] " + text);
  WaitForEnter();
  TraceEvent("answer", "ok");
}

// UploadAndConfirm calls this only once the adapter has answered the factory reset, so a finished
// upload alone does not count as success.
void DisableVersionUp() { VersionUpDisabled = true; }

// On false `name` is untouched and PreparePort keeps the port name it already had.
bool SelectedPortName(std::string& name) {
  if (ChosenPort.empty()) return false;
  name = ChosenPort;
  return true;
}

int main(int argc, char** argv) {
  int exitCode = 0;
  if (!ParseArguments(argc, argv, exitCode)) return exitCode;
  // Comes before the version and consent steps because both ask which images are in use. A bad
  // folder therefore ends even --version with status 2.
  if (!LoadFirmwareFolder()) return 2;
  if (VersionAsked) return PrintVersion();
  // Checking the adapter writes nothing to its flash: no consent is needed for it.
  if (!CheckOnly && !StandInConsented()) return 2;
  // From here on every return goes through EndRunTrace, which notes the exit status and closes the
  // trace; a new early return must do the same.
  if (!StartRunTrace(TracePath)) return 2;
  if (ChosenPort.empty()) {
    std::vector<std::string> ports = ListPorts();
    if (ports.empty()) {
      std::fprintf(stderr, "kt90rx-downloader: no serial port found; name one with --port\n");
      return EndRunTrace(1);
    }
    ChosenPort = ports.front();
  }
  // Nothing more is sent anywhere unless exactly one adapter answered.
  if (ChosenPort == AutoPort && !FindAdapter(FindPorts, ChosenPort)) return EndRunTrace(1);
  std::printf("port: %s\n", ChosenPort.c_str());
  if (CheckOnly) return EndRunTrace(CheckCommand(ChosenPort));
  // Paired with TerminalRestore below; a return added between the two would leave the terminal
  // unrestored.
  TerminalStart();
  ShowStatus(text::Idle);
  VersionUpCommand();
  // Both values are copied before QuitCommand stops the reader, so the reports below describe the
  // version-up and not the shutdown.
  bool lineLost = SerialPort.LineLost.load();
  std::string openError = SerialPort.openError;
  // Waits for an aborted upload's worker, then stops the reader, before the terminal is given
  // back.
  QuitCommand();
  TerminalRestore();
  if (lineLost) SayLineLost();
  if (!openError.empty()) ReportOpenError(ChosenPort, openError);
  TraceEvent("outcome", VersionUpDisabled ? "version-up completed" : "version-up not completed");
  // An abort, a wrong model or an unanswered final check leaves the flag false, which gives status
  // 1.
  return EndRunTrace(VersionUpDisabled ? 0 : 1);
}
