/*
 * Reads the arguments from left to right into TermOptions and prints the help. Three tables drive
 * the reading, one each for flags, options with one value and options with a device list;
 * TakeOption looks an argument up in them and moves the index over what it used. Which options may
 * stand together is judged only after the last argument, so their order does not matter. A new
 * option needs a field in TermOptionsRecord, a row in the table of its kind and a row in HelpRows.
 */
#include "command_line.h"

#include <cstring>

TermOptionsRecord TermOptions;

namespace {

constexpr const char* Synopsis =
    "Usage: kt90rx-downloader [--port DEVICE] [--firmware DIR] [--allow-stand-in]\n"
    "                         [--trace FILE] [--json]\n"
    "  or:  kt90rx-downloader --check [--port DEVICE] [--trace FILE] [--json]\n"
    "  or:  kt90rx-downloader --find [DEVICE...]\n"
    "  or:  kt90rx-downloader --port auto [--check] [--find DEVICE...] [...]\n"

    "  or:  kt90rx-downloader --station [DEVICE...] [--report FILE]\n"
    "                         [--report-csv FILE] [--firmware DIR] [--allow-stand-in]\n"
    "                         [--trace DIR]\n"
    "  or:  kt90rx-downloader --list [--quiet] | --help | --version [--firmware DIR]\n"
    "\n"
    "Rewrites the flash firmware of a KT90RX PHS data-communication adapter on a\n"
    "serial port: identifies the adapter, uploads the six embedded firmware images\n"
    "and checks that the adapter answers again.\n"
    "\n";

constexpr const char* Closing =
    "\n"
    "During the upload, Esc asks whether to abort; Ctrl-C asks too (answered yes when\n"
    "standard input is not a terminal). Exit status: 0 when the version-up completed,\n"
    "1 otherwise, 2 for a usage error.\n";

// The option column is as wide as the longest option; every description line starts at
// the same column and no line runs past 80 characters.
constexpr int OptionColumn = 25;

struct HelpRow {
  const char* option;
  const char* description;  // lines separated by '\n'
};

constexpr HelpRow HelpRows[] = {
    {"--port DEVICE",
     "the adapter's serial device (default: the first listed\n"
     "port); /dev/serial/by-id and by-path names work too;\n"
     "'auto' runs on the one port where --find finds the\n"
     "adapter, among the devices given to --find, else\n"
     "every listed port"},
    {"--check",
     "only check the adapter at 38400 bps (AATE, AATI2,\n"
     "AATI5): show its model and firmware version lines;\n"
     "writes nothing to its flash. Exit status 0 when the\n"
     "right adapter answered both, else 1"},
    {"--trace FILE",
     "write every byte exchanged with the adapter, with\n"
     "times and line speeds, to FILE (created with mode\n"
     "0600; replay it with kt90rx-sim --replay FILE); with\n"
     "--station, a folder: one trace per port"},
    {"--firmware DIR",
     "upload UDATA9.hex .. UDATAE.hex from DIR (the\n"
     "vendor's files) instead of the images built in; each\n"
     "is checked first"},
    {"--allow-stand-in",
     "upload the stand-in images of a build that carries\n"
     "them (for the simulator: they are not the adapter's\n"
     "firmware)"},
    {"--json",
     "JSON Lines on standard output (docs/json-lines.md),\n"
     "the human output on standard error"},
    {"--list",
     "list the serial ports that can be opened, one per\n"
     "line, with their by-id name, driver and USB identity;\n"
     "--quiet: devices only"},
    {"--find [DEVICE...]",
     "look for the adapter on the devices given, else on\n"
     "every listed port, all at once: each hears AATE and,\n"
     "if it answered, AATI2 at 38400 bps, and nothing else.\n"
     "Exit status 0 when exactly one adapter answered,\n"
     "else 1"},
    {"--station [DEVICE...]",
     "probe as --find does, then update every adapter found\n"
     "at once, one process per port. Exit status 0 when at\n"
     "least one adapter was found and every one completed"},
    {"--report FILE",
     "with --station: one JSON line per port probed, then a\n"
     "summary (docs/json-lines.md)"},
    {"--report-csv FILE", "with --station: the ports' records as CSV"},
    {"--version", "the program's version and the firmware it would upload"},
    {"--help", "this text"},
};

void PrintRow(std::FILE* to, const HelpRow& row) {
  // Two leading spaces and a field of 23 make the 25 columns before the description; an option
  // text longer than 23 characters would push its first line out of line with the rest.
  std::fprintf(to, "  %-*s", OptionColumn - 2, row.option);
  for (const char* line = row.description; *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    // The precision of "%.*s" is an int, hence the cast. The last line has no '\n', so its length
    // runs to the terminator.
    int length = static_cast<int>(end ? end - line : std::strlen(line));
    std::fprintf(to, "%.*s\n", length, line);
    if (end == nullptr) break;
    line = end + 1;
    // Indents the next description line by the full column, since no option text stands before it.
    std::fprintf(to, "%*s", OptionColumn, "");
  }
}

struct FlagOption {
  const char* name;
  // A pointer to member, so that the table names the field without touching the record; TakeOption
  // applies it to TermOptions.
  bool TermOptionsRecord::*flag;
};

constexpr FlagOption Flags[] = {
    {"--check", &TermOptionsRecord::checkOnly},
    {"--allow-stand-in", &TermOptionsRecord::allowStandIn},
    {"--version", &TermOptionsRecord::versionAsked},
    {"--list", &TermOptionsRecord::listAsked},
    {"--quiet", &TermOptionsRecord::listQuiet},
    {"--json", &TermOptionsRecord::json},
};

struct ValueOption {
  const char* name;
  const char* value;  // what the usage error says is missing
  std::string TermOptionsRecord::*field;
};

constexpr ValueOption Values[] = {
    {"--port", "DEVICE", &TermOptionsRecord::port},
    {"--trace", "FILE", &TermOptionsRecord::tracePath},
    {"--firmware", "DIR", &TermOptionsRecord::firmwareFolder},
    {"--report", "FILE", &TermOptionsRecord::reportPath},
    {"--report-csv", "FILE", &TermOptionsRecord::reportCsvPath},
};

struct ListOption {
  const char* name;
  bool TermOptionsRecord::*asked;
  std::vector<std::string> TermOptionsRecord::*devices;
};

constexpr ListOption Lists[] = {
    {"--find", &TermOptionsRecord::findAsked, &TermOptionsRecord::findPorts},
    {"--station", &TermOptionsRecord::stationAsked, &TermOptionsRecord::stationPorts},
};

// Only a double dash marks an option: "-" or "-x" after --port is taken as its value.
bool IsOption(const char* arg) { return std::strncmp(arg, "--", 2) == 0; }

// No means that no table has the argument and nothing was stored; Fault means a known option
// without its value, already reported on standard error.
enum class Taken { No, Yes, Fault };

// One option at argv[i], with what follows it; `i` is left at its last argument.
Taken TakeOption(int argc, char** argv, int& i) {
  const std::string arg = argv[i];
  // Names must match whole, so "--port=DEVICE" is not recognised. The comma expression sets the
  // flag first and then yields Taken::Yes.
  for (const FlagOption& option : Flags)
    if (arg == option.name) return TermOptions.*option.flag = true, Taken::Yes;
  for (const ListOption& option : Lists) {
    if (arg != option.name) continue;
    TermOptions.*option.asked = true;
    // Takes devices up to the next option: "--find a b --check" stores a and b and leaves `i` at
    // b, so the caller's ++i lands on --check. No device at all is valid, and giving the option
    // again adds to the list.
    std::vector<std::string>& devices = TermOptions.*option.devices;
    while (i + 1 < argc && !IsOption(argv[i + 1])) devices.push_back(argv[++i]);
    return Taken::Yes;
  }
  for (const ValueOption& option : Values) {
    if (arg != option.name) continue;
    // An option is not accepted as a value: "--port --check" is a usage error, not a port named
    // "--check".
    if (i + 1 >= argc || IsOption(argv[i + 1])) {
      std::fprintf(stderr, "kt90rx-downloader: %s needs a %s\n", option.name, option.value);
      return Taken::Fault;
    }
    // A value option given twice keeps the last value.
    TermOptions.*option.field = argv[++i];
    return Taken::Yes;
  }
  return Taken::No;
}

}  // namespace

void PrintUsage(std::FILE* to) {
  std::fputs(Synopsis, to);
  for (const HelpRow& row : HelpRows) PrintRow(to, row);
  std::fputs(Closing, to);
}

namespace {

// False when the program is to end at once: --help was printed (`exitCode` 0) or an
// argument is wrong (2).
bool ReadEach(int argc, char** argv, int& exitCode) {
  // `i` also advances inside TakeOption, which gets it by reference; argv[0], the program's name,
  // is skipped.
  for (int i = 1; i < argc; ++i) {
    // Tested before the tables and acted on at once, so arguments after --help are not looked at,
    // while a wrong argument before it still ends with 2.
    if (std::strcmp(argv[i], "--help") == 0) {
      PrintUsage(stdout);
      exitCode = 0;
      return false;
    }
    Taken taken = TakeOption(argc, argv, i);
    if (taken == Taken::Yes) continue;
    // Both remaining cases are usage errors: a missing value gets a short hint, an unknown
    // argument the whole help on standard error.
    exitCode = 2;
    if (taken == Taken::Fault) {
      std::fputs("Try 'kt90rx-downloader --help'.\n", stderr);
      return false;
    }
    // TakeOption leaves `i` alone when it finds nothing, so this still names the argument that was
    // not recognised.
    std::fprintf(stderr, "kt90rx-downloader: unknown argument '%s'\n\n", argv[i]);
    PrintUsage(stderr);
    return false;
  }
  return true;
}

// The station names its children's ports and options itself.
bool Combined() {
  const TermOptionsRecord& o = TermOptions;
  bool reports = !o.reportPath.empty() || !o.reportCsvPath.empty();
  if (o.stationAsked && (o.json || o.checkOnly || o.findAsked || !o.port.empty())) {
    std::fputs("kt90rx-downloader: --station takes no --port, --check, --find or --json\n", stderr);
    return false;
  }
  if (reports && !o.stationAsked) {
    std::fputs("kt90rx-downloader: --report and --report-csv go with --station\n", stderr);
    return false;
  }
  return true;
}

}  // namespace

// `exitCode` is written only when the result is false; on success the caller's value stays as it
// was.
bool ReadTermArguments(int argc, char** argv, int& exitCode) {
  if (!ReadEach(argc, argv, exitCode)) return false;
  if (Combined()) return true;
  std::fputs("Try 'kt90rx-downloader --help'.\n", stderr);
  exitCode = 2;
  return false;
}
