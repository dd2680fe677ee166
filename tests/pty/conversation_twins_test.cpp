// The same version-up twice: the Linux program over a pseudo-terminal against the simulator
// on the real clock, as a user runs it, and the tool's command in the virtual world. Both
// are traced, and the traces must tell the same conversation: the port opened, set and
// closed alike, the same commands and lines in the same order at the same speeds, the same
// answers byte for byte, the same statuses. The real run's waits are judged by the
// simulator's report, from below (a read may split an answer anywhere, so no wait is
// compared between the two); the virtual run's are judged exactly elsewhere. Real time,
// because this case is what shows that the world's twins of the OS seams behave as the
// real ones do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "downloader_process.h"
#include "sim_process.h"
#include "texts.h"
#include "virtual_run.h"
#include "whole_file.h"

namespace {

// The trace's entries without their times: "tx 38400 AATE\r", "speed 115200", ...
std::vector<std::string> ReadTrace(const std::string& path) {
  std::vector<std::string> entries;
  std::istringstream lines(ReadWholeFile(path));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    long long micros = 0;
    std::string entry;
    if (!(fields >> micros)) continue;
    std::getline(fields >> std::ws, entry);
    entries.push_back(entry);
  }
  return entries;
}

bool Starts(const std::string& text, const char* lead) { return text.rfind(lead, 0) == 0; }

// The conversation as both worlds must tell it: the port's entries but the received bytes,
// which reads split as they come, and the port's name; the received bytes as one stream;
// the statuses the user was shown. The program's other entries (its boxes, the answers,
// its outcome and exit) have no twin in the world's front end.
struct ComparableTrace {
  std::vector<std::string> events;
  std::string received;
  std::vector<std::string> statuses;
};

bool ProgramsOwn(const std::string& text) {
  for (const char* kind : {"message ", "answer ", "question ", "outcome ", "exit ", "firmware "})
    if (Starts(text, kind)) return true;
  return false;
}

ComparableTrace ComparableTraceOf(const std::vector<std::string>& entries) {
  ComparableTrace comparable;
  for (const std::string& entry : entries) {
    if (Starts(entry, "rx ")) {
      std::size_t bytes = entry.find(' ', 3);
      comparable.received += entry.substr(bytes + 1);
    } else if (Starts(entry, "status ")) {
      comparable.statuses.push_back(entry.substr(7));
    } else if (!ProgramsOwn(entry)) {
      comparable.events.push_back(Starts(entry, "open ") ? "open" : entry);
    }
  }
  return comparable;
}

// The events from `from` on, a line each.
std::string Joined(const std::vector<std::string>& events, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < events.size(); ++i) text += events[i] + "\n";
  return text;
}

std::string TracePath(const char* world) {
  return "/tmp/kt90-twins-" + std::to_string(::getpid()) + "-" + world;
}

// The real trace starts with the program's own lines (its version, its options) that the
// command in the virtual world does not write: both are compared from the port's opening.
std::vector<std::string> FromOpen(std::vector<std::string> entries) {
  std::size_t open = 0;
  while (open < entries.size() && !Starts(entries[open], "open ")) ++open;
  entries.erase(entries.begin(), entries.begin() + static_cast<long>(open));
  return entries;
}

TEST(ConversationTwins, APseudoTerminalAndTheVirtualWorldTellTheSameVersionUp) {
  std::string realPath = TracePath("real");
  std::string virtualPath = TracePath("virtual");
  SimProcess sim;
  ASSERT_TRUE(StartSim(sim, {"--expect-final-check"}));
  DownloaderRun real = RunDownloader(sim.slavePath, DownloaderArguments{{"--trace", realPath}});
  int released = ::open(sim.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  EXPECT_GE(released, 0) << "the program left the port to others";
  if (released >= 0) ::close(released);
  ASSERT_TRUE(StopSim(sim));
  EXPECT_EQ(real.exitStatus, 0) << real.output;
  for (const char* shown : {text::ModelConfirmed, text::UploadDone, text::Completed})
    EXPECT_NE(real.output.find(shown), std::string::npos) << shown << "\n" << real.output;
  EXPECT_EQ(ReportField(sim.report, "ok"), "true") << sim.report;
  VirtualRun world = RunVirtualVersionUp({"--expect-final-check"}, {}, {}, 0, virtualPath);
  EXPECT_TRUE(world.completed);

  std::vector<std::string> realTrace = FromOpen(ReadTrace(realPath));
  std::vector<std::string> virtualTrace = FromOpen(ReadTrace(virtualPath));
  ::unlink(realPath.c_str());
  ::unlink(virtualPath.c_str());
  ASSERT_GT(virtualTrace.size(), 13257u);
  ComparableTrace realComparable = ComparableTraceOf(realTrace);
  ComparableTrace virtualComparable = ComparableTraceOf(virtualTrace);
  std::size_t shared = std::min(realComparable.events.size(), virtualComparable.events.size());
  for (std::size_t i = 0; i < shared; ++i)
    ASSERT_EQ(realComparable.events[i], virtualComparable.events[i]) << "entry " << i;
  EXPECT_EQ(Joined(realComparable.events, shared), Joined(virtualComparable.events, shared));
  EXPECT_EQ(realComparable.received, virtualComparable.received);
  EXPECT_EQ(realComparable.statuses, world.frontEnd.statuses);
}

}  // namespace
