// The Linux program's command line, read once at start into one record.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct TermOptionsRecord {
  std::string port;            // --port DEVICE, or "auto"
  bool checkOnly = false;      // --check
  std::string tracePath;       // --trace FILE (a folder with --station)
  std::string firmwareFolder;  // --firmware DIR
  bool allowStandIn = false;   // --allow-stand-in
  bool versionAsked = false;   // --version
  bool listAsked = false;      // --list
  bool listQuiet = false;      // --quiet
  bool findAsked = false;      // --find [DEVICE...]
  std::vector<std::string> findPorts;
  bool json = false;           // --json: JSON Lines on standard output
  bool stationAsked = false;   // --station [DEVICE...]
  std::vector<std::string> stationPorts;
  std::string reportPath;      // --report FILE
  std::string reportCsvPath;   // --report-csv FILE
};

// Written by ReadTermArguments before anything else runs; read-only afterwards.
extern TermOptionsRecord TermOptions;

// `--port auto`: the port is the one `--find` finds.
inline constexpr const char* AutoPort = "auto";

// Fills TermOptions. False when the program is to end at once with `exitCode`: --help
// (printed, 0) or a usage error (said on standard error, 2).
bool ReadTermArguments(int argc, char** argv, int& exitCode);
void PrintUsage(std::FILE* to);
