// The probe of --find and 自動検出 in the virtual world: its verdicts, what the adapter
// heard, and its waits judged exactly, each of them failing when bent by a millisecond.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "case_name.h"
#include "virtual_run.h"
#include "world.h"

namespace {

// A probe writes no images: the parts fall short of them, and that is all.
const std::vector<std::string> NoImages = {"differs from the expected image", " lines received"};

std::vector<std::string> Unimaged(const std::vector<std::string>& problems) {
  std::vector<std::string> left;
  for (const std::string& problem : problems) {
    bool known = false;
    for (const std::string& reason : NoImages) known |= problem.find(reason) != std::string::npos;
    if (!known) left.push_back(problem);
  }
  return left;
}

struct ProbeCase {
  const char* name;
  std::vector<std::string> adapter;
  const char* verdict;
  std::vector<std::string> heard;
};

const ProbeCase ProbeCases[] = {
    {"the adapter", {}, "adapter: KT90RX PHS DATA ADAPTER", {"AATE", "AATI2"}},
    {"another model", {"--wrong-model"}, "another device", {"AATE", "AATI2"}},
    {"the loader waiting", {"--loader-active"}, "adapter, its flash loader waiting for an upload",
     {"AATE\r"}},
    {"silent", {"--no-answer"}, "no answer", {"AATE"}},
};

void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.name; }

class VirtualProbeVerdict : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(VirtualProbeVerdict, SaysWhatAnsweredAfterExactWaits) {
  const ProbeCase& c = GetParam();
  VirtualProbe probe = RunVirtualProbe(c.adapter);
  EXPECT_EQ(probe.verdict, c.verdict);
  EXPECT_EQ(probe.commands, c.heard);
  std::string problems;
  for (const std::string& problem : Unimaged(probe.problems)) problems += problem + "\n";
  EXPECT_EQ(problems, "");
}

INSTANTIATE_TEST_SUITE_P(OnePort, VirtualProbeVerdict, ::testing::ValuesIn(ProbeCases), NamedCase());

// The 800 ms before AATE and the 1000 ms before AATI2, each a millisecond short.
TEST(VirtualProbeTeeth, EachPauseAMillisecondShortIsNoticed) {
  // A sleep is bent by its place among all the threads' sleeps, which threads running
  // side by side ask for in the host's order.
  if (world::FreeRunning()) GTEST_SKIP() << "threads running side by side take the host's order";
  std::vector<std::uint32_t> sleeps = RunVirtualProbe({}).sleeps;
  for (std::uint32_t pause : {800u, 1000u}) {
    auto at = std::find(sleeps.begin(), sleeps.end(), pause);
    ASSERT_NE(at, sleeps.end()) << pause;
    WaitBend bend;
    bend.sleep = static_cast<int>(at - sleeps.begin());
    bend.sleepDeltaMs = -1;
    EXPECT_NE(Unimaged(RunVirtualProbe({}, bend).problems), std::vector<std::string>{}) << pause;
  }
}

}  // namespace
