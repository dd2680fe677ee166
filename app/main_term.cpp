// kt90rx-downloader for Linux: the main window with its Version-up button pressed once.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "firmware_info.h"
#include "main_window.h"
#include "port_list.h"
#include "serial_link.h"
#include "terminal.h"
#include "texts.h"
#include "version_up.h"

namespace {

std::string ChosenPort;
bool VersionUpDisabled = false;

constexpr const char* Usage =
    "Usage: kt90rx-downloader [--port DEVICE]\n"
    "       kt90rx-downloader --list | --help | --version\n"
    "\n"
    "Rewrites the flash firmware of a KT90RX PHS data-communication adapter on a serial\n"
    "port: identifies the adapter, uploads the six embedded firmware images and checks\n"
    "that the adapter answers again.\n"
    "\n"
    "  --port DEVICE  the adapter's serial device (default: the first listed port)\n"
    "  --list         list the serial ports that can be opened, one per line\n"
    "  --version      the program's version and which firmware it carries\n"
    "  --help         this text\n"
    "\n"
    "During the upload, Esc asks whether to abort; Ctrl-C asks too (answered yes when\n"
    "standard input is not a terminal). Exit status: 0 when the version-up completed,\n"
    "1 otherwise, 2 for a usage error.\n";

int PrintVersion() {
  std::printf("kt90rx-downloader 1.09P\nfirmware: %s\n",
              FirmwareIsStandIn()
                  ? "stand-in images (NOT the adapter's firmware: do not flash a real adapter)"
                  : "images supplied with the build");
  return 0;
}

int ListPortsCommand() {
  for (const std::string& port : ListPorts()) std::printf("%s\n", port.c_str());
  return 0;
}

// Says why the port could not be opened when the version-up began: nothing was sent.
void ReportOpenError(const std::string& port, const std::string& error) {
  std::fprintf(stderr, "kt90rx-downloader: cannot open %s: %s\n", port.c_str(), error.c_str());
  if (error == std::strerror(EACCES))
    std::fprintf(stderr,
                 "  Add yourself to the group that owns the device (usually 'dialout'):\n"
                 "  sudo usermod -aG dialout $USER, then log in again.\n");
}

bool ParseArguments(int argc, char** argv, int& exitCode) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(Usage, stdout);
      exitCode = 0;
      return false;
    }
    if (arg == "--version") {
      exitCode = PrintVersion();
      return false;
    }
    if (arg == "--list") {
      exitCode = ListPortsCommand();
      return false;
    }
    if (arg == "--port" && i + 1 < argc) {
      ChosenPort = argv[++i];
      continue;
    }
    std::fprintf(stderr, "kt90rx-downloader: unknown argument '%s'\n\n%s", arg.c_str(), Usage);
    exitCode = 2;
    return false;
  }
  return true;
}

}  // namespace

void ShowStatus(const char* text) {
  if (SerialPort.LineLost.load()) SayLineLost();
  std::printf("%s\n", text);
  std::fflush(stdout);
}

void ShowMessage(const char* text, const char* caption) {
  if (SerialPort.LineLost.load()) SayLineLost();
  std::printf("[%s] %s\n", caption, text);
  std::fflush(stdout);
  WaitForEnter();
}

void DisableVersionUp() { VersionUpDisabled = true; }

bool SelectedPortName(std::string& name) {
  if (ChosenPort.empty()) return false;
  name = ChosenPort;
  return true;
}

int main(int argc, char** argv) {
  int exitCode = 0;
  if (!ParseArguments(argc, argv, exitCode)) return exitCode;
  if (ChosenPort.empty()) {
    std::vector<std::string> ports = ListPorts();
    if (ports.empty()) {
      std::fprintf(stderr, "kt90rx-downloader: no serial port found; name one with --port\n");
      return 1;
    }
    ChosenPort = ports.front();
  }
  std::printf("port: %s\n", ChosenPort.c_str());
  TerminalStart();
  ShowStatus(text::Idle);
  VersionUpCommand();
  bool lineLost = SerialPort.LineLost.load();
  std::string openError = SerialPort.openError;
  QuitCommand();
  TerminalRestore();
  if (lineLost) SayLineLost();
  if (!openError.empty()) ReportOpenError(ChosenPort, openError);
  return VersionUpDisabled ? 0 : 1;
}
