// kt90rx-downloader --find and --port auto against several ports at once: the simulated
// adapter (right, in its loader, another model) and devices played on pseudo-terminals
// (silent, echoing). Real time: the probe opens several ports side by side, which the
// virtual world's single line does not model.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "downloader_process.h"
#include "played_device.h"
#include "sim_process.h"

namespace {

// Each test starts a set of ports, runs the program once over them, stops them all and only then
// judges the result. Simulated adapters run as processes of their own, while silent and echoing
// devices are played on pseudo-terminals by the test. The output must give the right verdicts and
// outcome, and the commands each device heard show how far the program went with it. Expected
// texts name a port by its index, because its path is known only once it has started.
enum class Kind { Adapter, AdapterInLoader, OtherModel, Silent, Echo, Missing };

// A speed the probe never uses, so that the port is seen to be left as it was found. The
// master reads and sets the slave's settings.
bool SetUnusualSpeed(const PtyPair& pty) {
  // The settings are read first so that only the speed changes. The chain stops at the first call
  // that fails.
  termios settings;
  return ::tcgetattr(pty.master, &settings) == 0 && ::cfsetspeed(&settings, B1200) == 0 &&
         ::tcsetattr(pty.master, TCSANOW, &settings) == 0;
}

// Gives 1200 when the speed is unchanged, 1 when it is another and 0 when the settings cannot be
// read, so a failed check tells the last two apart.
unsigned KeptSpeed(const PtyPair& pty) {
  termios settings;
  if (::tcgetattr(pty.master, &settings) != 0) return 0;
  return ::cfgetospeed(&settings) == B1200 ? 1200 : 1;
}

// One port of a case: what stands behind it, and what it is owed to hear at most.
struct Port {
  // Set before StartPort, which chooses by it what to put behind the port.
  Kind kind;
  SimProcess sim;
  // Set only for the silent and echoing kinds; StopPort and the tests tell a played device from a
  // simulated one by it.
  std::unique_ptr<PlayedDevice> played;
  unsigned speedAfter = 0;  // a played device's: 1200 when the probe left the port as found
  std::string path;
};

// Starts what stands behind the port and fills in its path. False means that it could not be
// started.
bool StartPort(Port& port) {
  switch (port.kind) {
    // The comma expression stores the path and yields true, but it is reached only if the
    // simulator started.
    case Kind::Adapter: return StartSim(port.sim, {}) && (port.path = port.sim.slavePath, true);
    case Kind::AdapterInLoader:
      return StartSim(port.sim, {"--loader-active"}) && (port.path = port.sim.slavePath, true);
    case Kind::OtherModel:
      return StartSim(port.sim, {"--wrong-model"}) && (port.path = port.sim.slavePath, true);
    case Kind::Silent:
    case Kind::Echo:
      port.played = std::make_unique<PlayedDevice>();
      // The echo mode and the odd speed are in place before playing starts, so the probe cannot
      // meet the device half set up.
      port.played->echo = port.kind == Kind::Echo;
      if (!OpenPtyPair(port.played->pty) || !SetUnusualSpeed(port.played->pty)) return false;
      port.path = port.played->pty.slavePath;
      StartPlaying(*port.played);
      return true;
    // Nothing is started here; the path alone makes the case.
    case Kind::Missing: port.path = "/dev/kt90rx-no-such-port"; return true;
  }
  return false;
}

void StopPort(Port& port) {
  if (port.played) {
    // Read before the device is stopped, because KeptSpeed asks through the master side of its
    // terminal.
    port.speedAfter = KeptSpeed(port.played->pty);
    StopPlaying(*port.played);
  } else if (port.sim.pid > 0) {
    StopSim(port.sim);
  }
}

// `text` with each "@N" replaced by port N's path.
std::string WithPaths(std::string text, const std::vector<Port>& ports) {
  // With ports 0 and 2 at /dev/pts/4 and /dev/pts/6, "several adapters: @0 @2" becomes "several
  // adapters: /dev/pts/4 /dev/pts/6". The cases have fewer than ten ports, so "@1" cannot match
  // the start of a longer mark.
  for (std::size_t i = 0; i < ports.size(); ++i) {
    std::string mark = "@" + std::to_string(i);
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
      text.replace(at, mark.size(), ports[i].path);
  }
  return text;
}

// The words the program must print after the port's path and a colon. An echoing device gets the
// same verdict as another model, since something does come back from it.
const char* Verdict(Kind kind) {
  switch (kind) {
    case Kind::Adapter: return "adapter: KT90RX PHS DATA ADAPTER";
    case Kind::AdapterInLoader: return "adapter, its flash loader waiting for an upload";
    case Kind::OtherModel: return "another device";
    case Kind::Silent: return "no answer";
    case Kind::Echo: return "another device";
    case Kind::Missing: return "cannot open: No such file or directory";
  }
  return "";
}

struct FindCase {
  const char* name;
  std::vector<Kind> ports;
  int exitStatus;
  const char* outcome;  // "@N" stands for port N's path
};

// Exit status 0 goes with exactly one adapter, and one waiting in its loader counts. None or
// several give 1, and several are all named in the order they were given.
const FindCase FindCases[] = {
    {"one adapter among others",
     {Kind::Silent, Kind::Echo, Kind::OtherModel, Kind::Adapter, Kind::Missing}, 0, "found: @3"},
    {"adapter in its loader", {Kind::Silent, Kind::AdapterInLoader}, 0, "found: @1"},
    {"two adapters", {Kind::Adapter, Kind::Silent, Kind::Adapter}, 1, "several adapters: @0 @2"},
    {"none", {Kind::Silent, Kind::Echo, Kind::OtherModel, Kind::Missing}, 1, "no adapter found"},
};

// GoogleTest finds this by the argument's type and shows the case's name instead of its raw bytes.
void PrintTo(const FindCase& c, std::ostream* out) { *out << c.name; }

class DownloaderFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(DownloaderFind, NamesEachPortAndSendsOnlyTheFirstTwoQuestions) {
  const FindCase& c = GetParam();
  // The vector has its full size from the start, so no Port moves after it has been started.
  std::vector<Port> ports(c.ports.size());
  std::vector<std::string> arguments = {"--find"};
  for (std::size_t i = 0; i < ports.size(); ++i) {
    ports[i].kind = c.ports[i];
    ASSERT_TRUE(StartPort(ports[i]));
    arguments.push_back(ports[i].path);
  }
  DownloaderRun run = RunDownloader(ports.front().path, DownloaderArguments{arguments});
  // Stopping comes before the checks: it sets speedAfter, and the simulators' reports are read
  // only after it.
  for (Port& port : ports) StopPort(port);

  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
  // The line end is part of the search, so a verdict with more words after it does not pass.
  for (const Port& port : ports)
    EXPECT_NE(run.output.find(port.path + ": " + Verdict(port.kind) + "\n"), std::string::npos)
        << port.path << "\n" << run.output;
  std::string outcome = WithPaths(c.outcome, ports);
  EXPECT_NE(run.output.find(outcome + "\n"), std::string::npos) << outcome << "\n" << run.output;

  for (const Port& port : ports) {
    if (port.played) {
      // Silence ends the probe after the first question, while an echo counts as a reply and
      // brings the second.
      EXPECT_EQ(port.played->heard, port.kind == Kind::Silent ? "AATE\r" : "AATE\rAATI2\r")
          << port.path;
      EXPECT_EQ(port.speedAfter, 1200u) << port.path << " left at another speed";
    } else if (port.kind == Kind::AdapterInLoader) {
      EXPECT_EQ(ReportField(port.sim.report, "loader_entries"), "0");
      // An adapter in its loader must be recognised from a single command.
      EXPECT_EQ(HeardCommands(port.sim.report).size(), 1u) << port.sim.report;
    } else if (port.kind != Kind::Missing) {
      EXPECT_EQ(HeardCommands(port.sim.report), (std::vector<std::string>{"AATE", "AATI2"}))
          << port.sim.report;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SeveralPorts, DownloaderFind, ::testing::ValuesIn(FindCases), NamedCase());

}  // namespace

namespace {

struct AutoCase {
  const char* name;
  std::vector<Kind> ports;
  std::vector<std::string> arguments;  // before "--find" and the ports
  int exitStatus;
  std::vector<std::string> shown;      // "@N" stands for port N's path
  std::vector<std::string> notShown;
  // What each simulated adapter heard, in order.
  std::vector<std::string> adapterHeard;
};

// In the first row the search asks AATE and AATI2, then the check opens the conversation again and
// goes on to AATI5. With two adapters each hears the search alone. The last row has no simulated
// adapter of the right model, so its empty adapterHeard is not compared.
const AutoCase AutoCases[] = {
    {"check on the port found", {Kind::Silent, Kind::Adapter}, {"--check"}, 0,
     {"found: @1\n", "port: @1\n", "model: KT90RX PHS DATA ADAPTER"}, {},
     {"AATE", "AATI2", "AATE", "AATI2", "AATI5"}},
    {"several adapters: nothing more", {Kind::Adapter, Kind::Adapter}, {"--check"}, 1,
     {"several adapters: @0 @1\n"}, {"port: "}, {"AATE", "AATI2"}},
    {"no adapter: nothing more", {Kind::Silent, Kind::OtherModel}, {}, 1, {"no adapter found\n"},
     {"port: "}, {}},
};

void PrintTo(const AutoCase& c, std::ostream* out) { *out << c.name; }

class DownloaderAutoPort : public ::testing::TestWithParam<AutoCase> {};

TEST_P(DownloaderAutoPort, RunsOnlyOnTheOneAdapterFound) {
  const AutoCase& c = GetParam();
  std::vector<Port> ports(c.ports.size());
  std::vector<std::string> arguments = c.arguments;
  // --find goes after the case's own options because it takes the device names that follow it.
  arguments.push_back("--find");
  for (std::size_t i = 0; i < ports.size(); ++i) {
    ports[i].kind = c.ports[i];
    ASSERT_TRUE(StartPort(ports[i]));
    arguments.push_back(ports[i].path);
  }
  DownloaderRun run = RunDownloader("auto", DownloaderArguments{arguments});
  for (Port& port : ports) StopPort(port);

  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
  for (const std::string& text : c.shown)
    EXPECT_NE(run.output.find(WithPaths(text, ports)), std::string::npos) << text << run.output;
  for (const std::string& text : c.notShown)
    EXPECT_EQ(run.output.find(text), std::string::npos) << text << run.output;
  for (const Port& port : ports) {
    if (port.played) {
      // The played devices in these cases are all silent, so one question is all they may hear.
      EXPECT_EQ(port.played->heard, "AATE\r") << port.path;
    } else if (port.kind == Kind::Adapter) {
      EXPECT_EQ(HeardCommands(port.sim.report), c.adapterHeard) << port.sim.report;
    } else {
      EXPECT_EQ(HeardCommands(port.sim.report), (std::vector<std::string>{"AATE", "AATI2"}));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SeveralPorts, DownloaderAutoPort, ::testing::ValuesIn(AutoCases),
                         NamedCase());

// The whole version-up runs on the port found, as it would on that port named.
TEST(DownloaderAutoPortVersionUp, CompletesOnTheAdapterFound) {
  std::vector<Port> ports(2);
  // The echoing device is listed first, so taking the first port that sends something back would
  // choose wrongly.
  ports[0].kind = Kind::Echo;
  ports[1].kind = Kind::Adapter;
  for (Port& port : ports) ASSERT_TRUE(StartPort(port));
  DownloaderRun run = RunDownloader(
      "auto", DownloaderArguments{{"--find", ports[0].path, ports[1].path}});
  for (Port& port : ports) StopPort(port);
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("port: " + ports[1].path + "\n"), std::string::npos) << run.output;
  EXPECT_EQ(ReportField(ports[1].sim.report, "ok"), "true") << ports[1].sim.report;
  // The search's two questions and nothing else: no part of the version-up reached the other port.
  EXPECT_EQ(ports[0].played->heard, "AATE\rAATI2\r");
}

}  // namespace
