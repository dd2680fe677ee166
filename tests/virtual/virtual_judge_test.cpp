// The teeth of the exact judge: every wait of a whole virtual version-up, made a little
// shorter or longer than its bound allows, is named as a problem.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "virtual_run.h"

namespace {

// The teeth: every wait of a whole run, made a little shorter or a little longer than its
// bound allows, is named by the adapter's verdict or by the window's own check. Waits
// timed by a sleep are bent by 1 ms. Waits that end on the tick counter (the spinning
// pauses, the reply's time-out) may end anywhere within their last 1 ms tick, as on any
// machine: they are bent by 2 ms.
std::vector<std::string> AllProblems(const VirtualRun& run) {
  std::vector<std::string> all = run.problems;
  all.insert(all.end(), run.windowProblems.begin(), run.windowProblems.end());
  return all;
}

// The whole run's sleeps of 1000 ms: the adapter check's three, the loader's thirteen, the
// window's pause before it closes and the final check's.
constexpr int AdapterVisibleSleeps = 18;

class VirtualJudgeSleep : public ::testing::TestWithParam<int> {};

TEST_P(VirtualJudgeSleep, NoticesItBentByAMillisecond) {
  const int sleep = GetParam();
  VirtualRun plain = RunVirtualVersionUp({"--expect-final-check"});
  ASSERT_EQ(Listed(AllProblems(plain)), "");
  ASSERT_GT(plain.sleeps.size(), static_cast<std::size_t>(sleep));
  ASSERT_EQ(plain.sleeps[sleep], 1000u);
  // The final check's sleep is followed by a spinning pause, whose last tick can take up
  // a millisecond's bend: 2 ms there.
  const int shorter = sleep == AdapterVisibleSleeps - 1 ? -2 : -1;
  for (int delta : {shorter, 3}) {
    WaitBend bend;
    bend.sleep = sleep;
    bend.sleepDeltaMs = delta;
    VirtualRun bent = RunVirtualVersionUp({"--expect-final-check"}, {}, bend);
    EXPECT_NE(Listed(AllProblems(bent)), "") << "sleep " << sleep << " bent by " << delta << " ms";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryOne, VirtualJudgeSleep, ::testing::Range(0, AdapterVisibleSleeps));

struct TickBend {
  const char* name;
  std::vector<std::string> adapter;
  double skewAtS;  // inside the wait
  const char* named;
};

const TickBend TickBends[] = {
    {"the pause before the first probe", {"--expect-final-check"}, 0.4, "before the first probe"},
    {"the pause before the final check", {"--expect-final-check"}, 73.0, "before the final check"},
    {"the reply's time-out", {"--no-first-identify"}, 3.0, "before retrying AATI2"},
};

void PrintTo(const TickBend& b, std::ostream* out) { *out << b.name; }

class VirtualJudgeTick : public ::testing::TestWithParam<TickBend> {};

TEST_P(VirtualJudgeTick, NoticesItBentByTwoMilliseconds) {
  const TickBend& b = GetParam();
  for (int skew : {2, -3}) {
    WaitBend bend;
    bend.tickSkewAtNs = static_cast<std::int64_t>(b.skewAtS * 1e9);
    bend.tickSkewMs = skew;
    VirtualRun bent = RunVirtualVersionUp(b.adapter, {}, bend);
    EXPECT_NE(Listed(bent.problems).find(b.named), std::string::npos)
        << "tick skewed by " << skew << " ms:\n" << Listed(bent.problems);
  }
}

INSTANTIATE_TEST_SUITE_P(Each, VirtualJudgeTick, ::testing::ValuesIn(TickBends), NamedCase());

TEST(VirtualJudgeWindow, NoticesItsTimersBentByAMillisecond) {
  VirtualRun plain = RunVirtualVersionUp({"--expect-final-check"});
  ASSERT_EQ(Listed(plain.windowProblems), "");
  const int last = static_cast<int>(plain.frontEnd.timers.size()) - 1;
  for (int timer : {0, last}) {
    for (int delta : {-1, 1}) {
      WaitBend bend;
      bend.timer = timer;
      bend.timerDeltaMs = delta;
      VirtualRun bent = RunVirtualVersionUp({"--expect-final-check"}, {}, bend);
      EXPECT_NE(Listed(bent.windowProblems), "") << "timer " << timer << " bent by " << delta;
    }
  }
}

}  // namespace
