/*
 * Updates several adapters at once by running this same program as one child process per port.
 * StationCommand checks its options, probes the ports and starts a child for each one where an
 * adapter answered; a single poll loop then takes in the children's JSON records, signals and
 * keys. The records are folded into StationPorts, which also decides the exit status. That list is
 * filled before the first child starts and must not grow while the loop holds pointers to its
 * elements.
 */
#include "station.h"

#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "command_line.h"
#include "json_events.h"
#include "json_text.h"
#include "port_list.h"
#include "station_children.h"
#include "station_report.h"
#include "station_view.h"
#include "terminal.h"

std::vector<StationPortRecord> StationPorts;

std::string StationPhaseOf(const std::string& stepWord) {
  Step step;
  // Empty for an unknown word as for Idle; TakeRecord then leaves the phase as it is.
  if (!StepOfWord(stepWord, step)) return "";
  switch (step) {
    case Step::Idle: return "";
    case Step::CheckingPower:
    case Step::ModelConfirmed: return "checking";
    case Step::Upgrading: return "loader";
    case Step::Erasing: return "erasing";
    case Step::Uploading: return "uploading";
    case Step::UploadDone: return "uploaded";
    case Step::CheckingVersion: return "final check";
    case Step::Completed: return "completed";
  }
  return "";
}

namespace {

bool StopAsked = false;  // the user or a signal stopped the station

// Two names of one device would have two children talk to one adapter at once.
bool NamedOnce(const std::vector<std::string>& ports) {
  for (std::size_t i = 0; i < ports.size(); ++i) {
    // stat follows links, so a link under /dev and the device it points to compare equal. A name
    // that cannot be examined is passed over here.
    struct stat one;
    if (::stat(ports[i].c_str(), &one) != 0) continue;
    for (std::size_t j = 0; j < i; ++j) {
      struct stat other;
      if (::stat(ports[j].c_str(), &other) != 0 || other.st_rdev != one.st_rdev ||
          other.st_dev != one.st_dev || other.st_ino != one.st_ino)
        continue;
      std::fprintf(stderr,
                   "kt90rx-downloader: %s and %s are the same device; name it once. Nothing "
                   "was sent.\n",
                   ports[j].c_str(), ports[i].c_str());
      return false;
    }
  }
  return true;
}

bool TraceFolderUsable() {
  struct stat folder;
  if (TermOptions.tracePath.empty()) return true;
  if (::stat(TermOptions.tracePath.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode)) return true;
  std::fprintf(stderr,
               "kt90rx-downloader: with --station, --trace names a folder for one trace per "
               "port: %s is none. Nothing was sent.\n",
               TermOptions.tracePath.c_str());
  return false;
}

std::string TraceFileOf(const std::string& port) {
  // /dev/ttyUSB0 becomes dev_ttyUSB0.trace inside the folder: slashes would name subfolders, and
  // one leading underscore is dropped.
  std::string name = port;
  for (char& c : name)
    if (c == '/') c = '_';
  return TermOptions.tracePath + "/" + (name[0] == '_' ? name.substr(1) : name) + ".trace";
}

std::vector<std::string> ChildArguments(const std::string& port) {
  std::vector<std::string> arguments = {"--port", port, "--json"};
  if (TermOptions.allowStandIn) arguments.push_back("--allow-stand-in");
  if (!TermOptions.firmwareFolder.empty()) {
    arguments.push_back("--firmware");
    arguments.push_back(TermOptions.firmwareFolder);
  }
  if (!TermOptions.tracePath.empty()) {
    arguments.push_back("--trace");
    arguments.push_back(TraceFileOf(port));
  }
  return arguments;
}

std::string ThisProgram() {
  char path[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length. A failure
  // gives an empty path.
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "";
}

void Probe(const std::vector<std::string>& ports) {
  std::printf("probing %zu port%s\n", ports.size(), ports.size() == 1 ? "" : "s");
  std::fflush(stdout);
  for (const PortProbe& probe : ProbePorts(ports)) {
    StationPortRecord port;
    port.probe = probe;
    port.described = DescribePort(probe.port);
    std::printf("%s: %s\n", probe.port.c_str(), VerdictText(probe).c_str());
    // Ports without an adapter are kept too; StartAll passes over them.
    StationPorts.push_back(port);
  }
  std::fflush(stdout);
}

void StartAll() {
  const std::string program = ThisProgram();
  for (StationPortRecord& port : StationPorts) {
    if (!IsAdapter(port.probe)) continue;
    port.phase = "starting";
    if (StartChild(port, program, ChildArguments(port.probe.port))) continue;
    // No child means no end record, so the outcome is filled in here. flashed makes
    // EveryAdapterCompleted count this port instead of skipping it.
    port.reason = "no-process";
    port.flashed = true;
  }
}

void TakeProgress(StationPortRecord& port, const std::string& record) {
  int percent = static_cast<int>(JsonNumberField(record, "percent"));
  int part = static_cast<int>(JsonNumberField(record, "part"));
  // Worked out before the old values are overwritten. A line is told on a new part, on a new ten
  // and at 100: going from 37 to 39 percent stays quiet, 39 to 41 is told.
  bool told = part != port.part || percent / 10 != port.percent / 10 || percent == 100;
  port.part = part;
  port.parts = static_cast<int>(JsonNumberField(record, "parts"));
  port.sent = static_cast<long>(JsonNumberField(record, "sent"));
  port.total = static_cast<long>(JsonNumberField(record, "total"));
  std::string named = "part " + std::to_string(port.part);
  std::string parts = std::to_string(port.parts);
  port.phase = named + "/" + parts;
  if (told) StationViewTell(port, named + " of " + parts + ", " + std::to_string(percent) + " %");
  port.percent = percent;
}

void TakeEnd(StationPortRecord& port, const std::string& record) {
  port.endTold = true;
  port.completed = JsonStringField(record, "outcome") == "completed";
  port.reason = JsonStringField(record, "reason");
  port.message = JsonStringField(record, "message");
  // -1 marks an end record without an exit number, as 0 would read as success.
  port.exitStatus = static_cast<int>(JsonNumberField(record, "exit", -1));
  port.seconds = JsonNumberField(record, "seconds");
  port.sent = static_cast<long>(JsonNumberField(record, "image_bytes"));
  // Progress comes a few times a second: the end says how far the upload got.
  if (port.total > 0) port.percent = static_cast<int>(port.sent * 100 / port.total);
  port.phase = port.completed ? "completed" : "stopped";
  StationViewTell(port, port.completed ? "completed" : "not completed (" + port.reason + ")");
}

void TakeRecord(StationPortRecord& port, const std::string& record) {
  // A type not named here, such as the start record, is ignored.
  const std::string type = JsonStringField(record, "type");
  if (type == "status") {
    std::string phase = StationPhaseOf(JsonStringField(record, "step"));
    if (!phase.empty()) port.phase = phase;
    StationViewTell(port, JsonStringField(record, "text"));
  } else if (type == "progress") {
    TakeProgress(port, record);
  } else if (type == "adapter") {
    port.model = JsonStringField(record, "model");
    port.firmware = JsonStringField(record, "firmware");
    StationViewTell(port, "adapter " + port.model + ", firmware " + port.firmware);
  } else if (type == "box") {
    StationViewTell(port, "[" + JsonStringField(record, "caption") + "] " +
                              JsonStringField(record, "text") + " -> " +
                              JsonStringField(record, "answer"));
  } else if (type == "end") {
    TakeEnd(port, record);
  }
}

void Stop() {
  if (StopAsked) return;
  StopAsked = true;
  StopChildren();
}

enum class Wake { Records, Signal, Key };

// Waits for the children's records, a signal or a key, and reads the records that came.
Wake AwaitAnything(char& key) {
  // Entries 0 and 1 are fixed, and poll skips the keyboard's when its descriptor is -1. Children
  // follow from 2 in step with owners: if the second of three ports has ended, entries 2 and 3
  // belong to the first and third.
  std::vector<pollfd> entries = {{SignalEventFd(), POLLIN, 0},
                                 {TerminalInteractive() ? STDIN_FILENO : -1, POLLIN, 0}};
  std::vector<StationPortRecord*> owners;
  for (StationPortRecord& port : StationPorts) {
    if (!port.running) continue;
    entries.push_back({port.records, POLLIN, 0});
    owners.push_back(&port);
  }
  // An interrupted poll counts as nothing having come; the callers test their conditions and wait
  // again.
  if (::poll(entries.data(), static_cast<nfds_t>(entries.size()), -1) < 0) return Wake::Records;
  for (std::size_t i = 0; i < owners.size(); ++i)
    if (entries[i + 2].revents != 0) ReadChild(*owners[i], TakeRecord);
  // The children are read first, so their records are taken in even on a wake that reports a
  // signal. A key that came at the same time stays unread until the next call.
  if ((entries[0].revents & POLLIN) && TakeSignalEvent()) return Wake::Signal;
  if ((entries[1].revents & POLLIN) && ReadKey(key)) return Wake::Key;
  return Wake::Records;
}

bool Answered(bool yes) {
  StationViewAnswered();
  return yes;
}

// One question for every port; the children go on meanwhile, and the live lines wait
// above it until it is answered. A second Ctrl-C or SIGTERM answers it.
bool AskedToStop() {
  StationViewAsk("Stop the update on every port? [y/N] ");
  // If the last child ends while the question stands, there is nothing left to stop and the answer
  // is no.
  while (ChildrenRunning()) {
    char key = 0;
    Wake wake = AwaitAnything(key);
    if (wake == Wake::Signal) return Answered(true);
    if (wake != Wake::Key) continue;
    if (key == 'y' || key == 'Y') return Answered(true);
    if (key == 'n' || key == 'N' || key == '\r' || key == '\n' || key == 0x1b)
      return Answered(false);
  }
  return Answered(false);
}

void RunChildren() {
  while (ChildrenRunning()) {
    StationViewDraw();
    char key = 0;
    Wake wake = AwaitAnything(key);
    bool wantsStop = wake == Wake::Signal || (wake == Wake::Key && key == 0x1b);
    // After a stop the loop goes on until the children have ended, and further requests are
    // dropped.
    if (!wantsStop || StopAsked) continue;
    // Without a terminal nobody can be asked, so the signal stops the children directly.
    if (!TerminalInteractive() || AskedToStop()) Stop();
  }
  StationViewDraw();
}

// A child stopped before its upload window opened ends at once, without its end record.
void NameTheStopped() {
  for (StationPortRecord& port : StationPorts)
    if (port.flashed && !port.endTold && StopAsked) port.reason = "aborted";
}

bool EveryAdapterCompleted() {
  bool found = false;
  for (const StationPortRecord& port : StationPorts) {
    if (!port.flashed) continue;
    found = true;
    if (!port.completed) return false;
  }
  // False when no port was tried, so a station without adapters exits with 1.
  return found;
}

std::string UtcNow() {
  std::time_t now = std::time(nullptr);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
  return text;
}

}  // namespace

int StationCommand() {
  std::vector<std::string> ports =
      TermOptions.stationPorts.empty() ? ListPorts() : TermOptions.stationPorts;
  // A wrong option ends the station here with 2, before the probing starts.
  if (!NamedOnce(ports) || !TraceFolderUsable() || !StationReportsUsable()) return 2;
  const std::string started = UtcNow();
  TerminalStart();
  Probe(ports);
  StationViewBegin(TerminalInteractive());
  // From here a signal is the station's to answer: no child may be left running.
  SetSignalsAsEvents(true);
  StartAll();
  RunChildren();
  SetSignalsAsEvents(false);
  TerminalRestore();
  NameTheStopped();
  StationSummary();
  bool reported = WriteStationReports(started, UtcNow());
  // The reports are written whatever the outcome; a failed write turns the status to 1 even when
  // the updates completed.
  return reported && EveryAdapterCompleted() ? 0 : 1;
}
