// --trace and the simulator's --replay in the virtual world: a run is traced as the Linux
// program traces it, the adapter replays the trace, and the tool meets the same adapter
// again and comes to the same end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "texts.h"
#include "virtual_run.h"
#include "whole_file.h"

namespace {

bool HoldsInOrder(const std::string& text, const std::vector<std::string>& parts) {
  std::size_t at = 0;
  for (const std::string& part : parts) {
    at = text.find(part, at);
    if (at == std::string::npos) return false;
  }
  return true;
}

struct ReplayCase {
  const char* name;
  std::vector<std::string> adapter;
  bool completes;
  std::vector<std::string> boxes;       // both runs show these, in order
  std::vector<std::string> traceLines;  // in order
};

const ReplayCase ReplayCases[] = {
    {"whole version-up", {}, true, {},
     {" open ", " speed 38400\n", " tx 38400 AATE\\r\n", " speed 115200\n",
      " tx 115200 AAT*VER2\\r\n", " tx 115200 :", " speed 38400\n", " tx 38400 AAT&F&WI5\\r\n",
      " close\n"}},
    {"no answer to the information", {"--no-info"}, false,
     {BoxText(text::CaptionStatus, text::CheckPower)},
     {" tx 38400 AATI5\\r\n", " tx 38400 AATI5\\r\n", " close\n"}},
};

void PrintTo(const ReplayCase& c, std::ostream* out) { *out << c.name; }

class VirtualTraceAndReplay : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(VirtualTraceAndReplay, TheReplayedAdapterLeadsTheToolToTheSameEnd) {
  const ReplayCase& c = GetParam();
  std::string path = "/tmp/kt90-virtual-trace-" + std::to_string(::getpid());
  ::unlink(path.c_str());
  VirtualRun traced = RunVirtualVersionUp(c.adapter, {}, {}, 0, path);
  EXPECT_EQ(traced.completed, c.completes);
  EXPECT_EQ(traced.frontEnd.messages, c.boxes);
  std::string trace = ReadWholeFile(path);
  struct stat facts;
  ASSERT_EQ(::stat(path.c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 0777, 0600u) << "the trace is the user's alone";
  EXPECT_TRUE(HoldsInOrder(trace, c.traceLines)) << trace.substr(0, 3000);

  VirtualRun replayed = RunVirtualVersionUp({"--replay", path});
  ::unlink(path.c_str());
  EXPECT_EQ(replayed.completed, c.completes);
  EXPECT_EQ(replayed.frontEnd.messages, c.boxes);
  EXPECT_EQ(replayed.frontEnd.statuses, traced.frontEnd.statuses);
  EXPECT_EQ(Listed(replayed.problems), "") << "the tool kept to the trace";
}

INSTANTIATE_TEST_SUITE_P(Traces, VirtualTraceAndReplay, ::testing::ValuesIn(ReplayCases),
                         NamedCase());

// The replayed adapter answers as late as the trace shows, on the world's clock to the
// microsecond: the replayed run takes as long as the traced one.
TEST(VirtualReplay, TakesTheTracedRunsTime) {
  std::string path = "/tmp/kt90-virtual-trace-time-" + std::to_string(::getpid());
  ::unlink(path.c_str());
  VirtualRun traced = RunVirtualVersionUp({"--prompt-delay", "700"}, {}, {}, 0, path);
  VirtualRun replayed = RunVirtualVersionUp({"--replay", path});
  ::unlink(path.c_str());
  EXPECT_TRUE(replayed.completed);
  EXPECT_NEAR(replayed.endedAtS, traced.endedAtS, 0.05);
}

}  // namespace
