// kt90rx-downloader --station over several pseudo-terminals at once: simulated adapters
// (healthy, in their loader, another model, one that hangs up halfway) and a silent
// device, with a path that cannot be opened. Real time: every port runs its own child
// process side by side, which the virtual world's single line does not model; what is
// judged is what each adapter heard, the records and the exit status, never a duration.
// The simulators are fast: no case here judges the pacing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "downloader_process.h"
#include "json_records.h"
#include "played_device.h"
#include "port_holder.h"
#include "problems.h"
#include "sim_process.h"
#include "whole_file.h"

namespace {

// A held port is a simulated adapter that another program has open, as the kind says.
enum class Kind {
  Adapter, AdapterInLoader, OtherModel, HangsUp, Silent, Missing,
  HeldPlainly, HeldWithLock, HeldExclusively
};

struct Port {
  Kind kind;
  SimProcess sim;
  std::unique_ptr<PlayedDevice> silent;
  std::string path;
  PortHolder holder;    // the other program that has a held adapter's port open
  std::string heldBy;   // that program as the station names it
  bool paced = false;   // a simulated adapter that takes bytes at its line's rate
};

std::vector<std::string> SimOptions(Kind kind) {
  switch (kind) {
    case Kind::Adapter: return {"--expect-final-check"};
    case Kind::AdapterInLoader: return {"--loader-active", "--expect-final-check"};
    case Kind::OtherModel: return {"--wrong-model"};
    case Kind::HangsUp: return {"--hangup-after", "3000"};
    default: return {};
  }
}

bool Held(Kind kind, Hold& how) {
  switch (kind) {
    case Kind::HeldPlainly: how = Hold::Plainly; return true;
    case Kind::HeldWithLock: how = Hold::WithLock; return true;
    case Kind::HeldExclusively: how = Hold::Exclusively; return true;
    default: return false;
  }
}

bool StartPort(Port& port) {
  if (port.kind == Kind::Missing) {
    port.path = "/dev/kt90rx-no-such-port";
    return true;
  }
  if (port.kind != Kind::Silent) {
    if (!StartSim(port.sim, SimOptions(port.kind), !port.paced)) return false;
    port.path = port.sim.slavePath;
    Hold how;
    if (!Held(port.kind, how)) return true;
    if (!HoldPort(port.holder, port.path, how)) return false;
    port.heldBy = HolderNamed(port.holder);
    return true;
  }
  port.silent = std::make_unique<PlayedDevice>();
  if (!OpenPtyPair(port.silent->pty)) return false;
  port.path = port.silent->pty.slavePath;
  StartPlaying(*port.silent);
  return true;
}

void StopPort(Port& port) {
  ReleasePort(port.holder);
  if (port.silent) {
    StopPlaying(*port.silent);
  } else if (port.sim.pid > 0) {
    StopSim(port.sim);
  }
}

std::string Scratch(const char* what) {
  return "/tmp/kt90-station-" + std::to_string(::getpid()) + "-" + what;
}

// A station over `kinds`, its report and CSV written; the ports stopped afterwards.
struct StationRun {
  std::vector<Port> ports;
  DownloaderRun run;
  std::string report;
  std::string csv;
};

std::vector<std::string> StationArguments(StationRun& station, const std::string& traces) {
  std::vector<std::string> arguments = {"--station"};
  for (Port& port : station.ports) arguments.push_back(port.path);
  arguments.insert(arguments.end(), {"--allow-stand-in", "--report", Scratch("report.jsonl"),
                                     "--report-csv", Scratch("report.csv")});
  if (!traces.empty()) arguments.insert(arguments.end(), {"--trace", traces});
  return arguments;
}

void ReadReports(StationRun& station) {
  station.report = ReadWholeFile(Scratch("report.jsonl"));
  station.csv = ReadWholeFile(Scratch("report.csv"));
  ::unlink(Scratch("report.jsonl").c_str());
  ::unlink(Scratch("report.csv").c_str());
}

// The report's record for `path`.
JsonValue RecordOf(const std::string& report, const std::string& path) {
  for (JsonValue& record : RecordsOfType(report, "adapter"))
    if (record.fields["port"].text == path) return record;
  return {};
}

StationRun RunStation(const std::vector<Kind>& kinds, const std::string& traces = "") {
  StationRun station;
  station.ports.resize(kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    station.ports[i].kind = kinds[i];
    if (!StartPort(station.ports[i])) ADD_FAILURE() << "port " << i << " not started";
  }
  station.run = RunDownloader("", DownloaderArguments(StationArguments(station, traces)));
  for (Port& port : station.ports) StopPort(port);
  ReadReports(station);
  return station;
}

std::string Field(JsonValue record, const char* name) { return record.fields[name].text; }

// Off a terminal every line between the probe's and the summary names its port first.
void ExpectPortPrefixedLines(const StationRun& station) {
  std::istringstream lines(station.run.output);
  std::string line;
  while (std::getline(lines, line) && line.rfind("probing ", 0) != 0) {
  }
  int told = 0;
  while (std::getline(lines, line) && !line.empty()) {
    bool prefixed = false;
    for (const Port& port : station.ports) prefixed = prefixed || line.rfind(port.path + ": ", 0) == 0;
    EXPECT_TRUE(prefixed) << line;
    ++told;
  }
  EXPECT_GT(told, 10) << station.run.output;
}

struct Expected {
  const char* outcome;
  const char* reason;  // "null" for none
  const char* verdict;
};

void ExpectRecords(const StationRun& station, const std::vector<Expected>& expected) {
  EXPECT_EQ(SchemaProblems(station.report, RecordSet::StationReport), std::vector<std::string>{})
      << station.report;
  ASSERT_EQ(RecordsOfType(station.report, "adapter").size(), expected.size()) << station.report;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    JsonValue record = RecordOf(station.report, station.ports[i].path);
    EXPECT_EQ(Field(record, "outcome"), expected[i].outcome) << station.ports[i].path;
    EXPECT_EQ(Field(record, "reason"), expected[i].reason) << station.ports[i].path;
    EXPECT_EQ(record.fields["probe"].fields["verdict"].text, expected[i].verdict);
  }
  ASSERT_EQ(RecordsOfType(station.report, "summary").size(), 1u) << station.report;
  // Every completed simulated adapter's memory and conversation are as the images say.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (std::string(expected[i].outcome) != "completed") continue;
    EXPECT_EQ(ReportField(station.ports[i].sim.report, "ok"), "true") << station.ports[i].sim.report;
  }
}

// The trace the station had written for `path`: in the folder, named after the path.
std::string TraceOf(const std::string& folder, const std::string& path) {
  std::string name = path.substr(1);
  for (char& c : name)
    if (c == '/') c = '_';
  return ReadWholeFile(folder + "/" + name + ".trace");
}

TEST(DownloaderStation, FlashesEveryAdapterFoundAndReportsEveryPort) {
  char folder[] = "/tmp/kt90-station-traces-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  StationRun station = RunStation({Kind::Adapter, Kind::AdapterInLoader, Kind::OtherModel,
                                   Kind::Silent, Kind::Missing, Kind::HeldExclusively},
                                  folder);
  const std::vector<Port>& ports = station.ports;
  EXPECT_EQ(station.run.exitStatus, 0) << station.run.output;
  ExpectRecords(station, {{"completed", "null", "adapter"},
                          {"completed", "null", "adapter in loader"},
                          {"not flashed", "another-device", "another device"},
                          {"not flashed", "no-answer", "no answer"},
                          {"not flashed", "cannot-open", "cannot open"},
                          {"not flashed", "cannot-open", "cannot open"}});
  JsonValue healthy = RecordOf(station.report, ports[0].path);
  EXPECT_EQ(Field(healthy, "model"), "KT90RX PHS DATA ADAPTER");
  EXPECT_EQ(healthy.fields["firmware"].kind, JsonKind::String);
  EXPECT_EQ(Field(healthy, "image_bytes"), Field(RecordOf(station.report, ports[1].path), "image_bytes"));
  // The loader that waited was flashed in its own run, at the command speed throughout.
  EXPECT_EQ(ReportCount(ports[1].sim.report, "\"speed\": 115200"), 0) << ports[1].sim.report;
  EXPECT_EQ(HeardCommands(ports[2].sim.report), (std::vector<std::string>{"AATE", "AATI2"}));
  EXPECT_EQ(ports[3].silent->heard, "AATE\r");
  // A port another process holds is named with that process and hears nothing.
  JsonValue held = RecordOf(station.report, ports[5].path);
  EXPECT_EQ(held.fields["probe"].fields["text"].text,
            "cannot open: the port is in use by " + ports[5].heldBy)
      << station.report;
  EXPECT_EQ(HeardCommands(ports[5].sim.report), std::vector<std::string>{});
  ExpectPortPrefixedLines(station);
  for (int i : {0, 1}) {
    std::string trace = TraceOf(folder, ports[i].path);
    EXPECT_NE(trace.find("open " + ports[i].path), std::string::npos) << ports[i].path;
    EXPECT_NE(trace.find("exit 0"), std::string::npos) << ports[i].path;
  }
  std::filesystem::remove_all(folder);
  std::istringstream csv(station.csv);
  std::vector<std::string> rows;
  for (std::string row; std::getline(csv, row);) rows.push_back(row);
  ASSERT_EQ(rows.size(), 7u) << station.csv;
  EXPECT_EQ(rows[0].rfind("port,by_id,by_path,", 0), 0u);
  EXPECT_NE(rows[1].find("\"completed\""), std::string::npos) << rows[1];
  EXPECT_NE(rows[5].find("\"not flashed\""), std::string::npos) << rows[5];
}

// However another program opened a port, plainly (as ModemManager does, as root, past the
// exclusive mode), with its lock or in exclusive mode, the port is named with that program
// and left alone: not probed, not flashed.
TEST(DownloaderStation, APortAnotherProgramHasOpenIsNamedAndHearsNothing) {
  StationRun station = RunStation({Kind::HeldPlainly, Kind::HeldWithLock, Kind::HeldExclusively});
  EXPECT_EQ(station.run.exitStatus, 1) << station.run.output;
  ExpectRecords(station, {{"not flashed", "cannot-open", "cannot open"},
                          {"not flashed", "cannot-open", "cannot open"},
                          {"not flashed", "cannot-open", "cannot open"}});
  for (const Port& port : station.ports) {
    std::string told = "cannot open: the port is in use by " + port.heldBy;
    EXPECT_EQ(RecordOf(station.report, port.path).fields["probe"].fields["text"].text, told)
        << station.report;
    EXPECT_NE(station.run.output.find(port.path + ": " + told + "\n"), std::string::npos)
        << station.run.output;
    EXPECT_EQ(HeardCommands(port.sim.report), std::vector<std::string>{}) << port.sim.report;
  }
}

// One adapter's line hangs up halfway through its upload; the other completes anyway.
TEST(DownloaderStation, AnAdapterThatHangsUpStopsNoOther) {
  StationRun station = RunStation({Kind::HangsUp, Kind::Adapter});
  EXPECT_EQ(station.run.exitStatus, 1) << station.run.output;
  ExpectRecords(station, {{"not completed", "line-lost", "adapter"}, {"completed", "null", "adapter"}});
  // A station stopped at the run's time limit leaves no summary: a failure, not a crash.
  std::vector<JsonValue> summaries = RecordsOfType(station.report, "summary");
  ASSERT_EQ(summaries.size(), 1u) << station.report;
  EXPECT_EQ(Field(summaries[0], "completed"), "1");
  EXPECT_EQ(Field(summaries[0], "not_completed"), "1");
}

// Two names of one device would put two processes on one adapter: refused before anything
// is sent to it.
TEST(DownloaderStation, TheSameDeviceNamedTwiceIsRefused) {
  Port port{};
  port.kind = Kind::Adapter;
  ASSERT_TRUE(StartPort(port));
  const std::string link = Scratch("link");
  ASSERT_EQ(::symlink(port.path.c_str(), link.c_str()), 0);
  DownloaderRun run = RunDownloader(
      "", DownloaderArguments({"--station", port.path, link, "--allow-stand-in"}));
  ::unlink(link.c_str());
  StopPort(port);
  EXPECT_EQ(run.exitStatus, 2) << run.output;
  EXPECT_NE(run.output.find("are the same device"), std::string::npos) << run.output;
  EXPECT_EQ(HeardCommands(port.sim.report), std::vector<std::string>{}) << port.sim.report;
}

StationRun TwoAdapters(bool paced = false) {
  StationRun station;
  station.ports.resize(2);
  for (Port& port : station.ports) {
    port.kind = Kind::Adapter;
    port.paced = paced;
    if (!StartPort(port)) ADD_FAILURE() << "adapter not started";
  }
  return station;
}

// Every port stopped between two lines: its record says so, and its adapter received
// nothing but whole lines.
void ExpectEveryPortStopped(StationRun& station) {
  for (Port& port : station.ports) StopPort(port);
  ReadReports(station);
  EXPECT_EQ(station.run.exitStatus, 1) << station.run.output;
  ExpectRecords(station, {{"not completed", "aborted", "adapter"},
                          {"not completed", "aborted", "adapter"}});
  // A cut record would be bytes the adapter did not ask for; a dropped one, a gap.
  std::vector<std::string> stopped = EndedEarly;
  stopped.push_back("no final check");
  for (const Port& port : station.ports)
    EXPECT_EQ(UnexplainedProblems(port.sim.report, stopped), std::vector<std::string>{})
        << port.sim.report;
}

// SIGTERM stops every port the way a single run is stopped, without a question.
TEST(DownloaderStation, SigtermStopsEveryPortWithWholeLines) {
  StationRun station = TwoAdapters();
  DownloaderArguments arguments(StationArguments(station, ""));
  arguments.signalWhen = ": part 1 of 6";
  arguments.signal = SIGTERM;
  station.run = RunDownloader("", arguments);
  ExpectEveryPortStopped(station);
}

// SIGTERM during paced uploads: each port's record counts the image bytes its adapter
// received, to the line, though the last progress record, at most four a second, may be
// older.
TEST(DownloaderStation, SigtermCountsTheImageBytesEachAdapterReceived) {
  StationRun station = TwoAdapters(/*paced=*/true);
  DownloaderArguments arguments(StationArguments(station, ""));
  arguments.signalWhen = " of 6, 10 %";
  arguments.signal = SIGTERM;
  station.run = RunDownloader("", arguments);
  ExpectEveryPortStopped(station);
  long most = 0;
  for (const Port& port : station.ports) {
    long sent = std::stol(Field(RecordOf(station.report, port.path), "image_bytes"));
    EXPECT_EQ(sent, ReceivedImageBytes(port.sim.report)) << port.path << "\n" << port.sim.report;
    most = std::max(most, sent);
  }
  EXPECT_GT(most, 0) << station.report;
}

}  // namespace
