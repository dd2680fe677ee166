// The virtual world itself: time that jumps, threads one at a time, and the two ways a
// run can go wrong that the world must name rather than hang on.
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <string>
#include <vector>

#include "world.h"

namespace {

// The calling thread's CPU time: the bound of the cases' spinning loops, so that a machine
// that leaves them few cycles only makes them slower.
double ThreadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A world that waited for real would not come back from this sleep before the case's
// time limit.
TEST(VirtualWorld, TimeJumpsWhenEveryThreadWaits) {
  world::Ns woke = -1;
  world::Run("main", [&woke] {
    world::Park(3600 * world::NsPerMs * 999, world::WakeOn::Time, "a long sleep");
    woke = world::Now();
  });
  EXPECT_EQ(woke, 3600 * world::NsPerMs * 999);
}

// Each thread appends its mark, sleeping between: the log is the order the world ran
// them in, the same every time for one seed.
std::string Interleaving(std::uint64_t seed) {
  std::string log;
  world::Run(
      "main",
      [&log] {
        std::vector<world::ThreadRecord*> threads;
        for (char mark : {'a', 'b', 'c'}) {
          threads.push_back(world::StartThread(std::string(1, mark), [&log, mark] {
            for (int i = 0; i < 5; ++i) {
              log += mark;
              world::Park(world::Now() + world::NsPerMs, world::WakeOn::Time, "a step");
            }
          }));
        }
        for (world::ThreadRecord* thread : threads) world::JoinThread(thread);
      },
      seed);
  return log;
}

TEST(VirtualWorld, ASeedDrawsTheThreadsOrderAndTheSameSeedTheSameOrder) {
  if (world::FreeRunning()) GTEST_SKIP() << "threads running side by side take the host's order";
  EXPECT_EQ(Interleaving(0), "abcabcabcabcabc");
  EXPECT_EQ(Interleaving(42), Interleaving(42));
  bool another = false;
  for (std::uint64_t seed = 1; seed <= 20; ++seed) another |= Interleaving(seed) != Interleaving(0);
  EXPECT_TRUE(another);
}

TEST(VirtualWorldDeathTest, ADeadlockEndsTheRunNamingEveryWait) {
  EXPECT_DEATH(world::Run("main",
                          [] {
                            world::StartThread("helper", [] {
                              world::ParkUntil([] { return false; }, "a signal never sent");
                            });
                            world::ParkUntil([] { return false; }, "the helper's answer");
                          }),
               "deadlock(.|\n)*main: the helper's answer(.|\n)*helper: a signal never sent");
}

TEST(VirtualWorldDeathTest, AThreadSpinningOutsideTheSeamsIsNamed) {
  EXPECT_DEATH(
      {
        world::SetWatchdogSeconds(1);
        world::Run("spinner", [] {
          while (ThreadCpuSeconds() < 30) {
          }
        });
      },
      "thread spinner spins outside the seams");
}

// Under ThreadSanitizer the threads overlap between seams, so that it sees what one
// thread does beside another: here each waits, outside every seam, for the other's mark.
TEST(VirtualWorld, ThreadsRunSideBySideWhereTheyRunFreely) {
  if (!world::FreeRunning()) GTEST_SKIP() << "one thread at a time outside ThreadSanitizer";
  std::atomic<bool> first{false}, second{false};
  auto awaitMark = [](const std::atomic<bool>& mark) {
    double until = ThreadCpuSeconds() + 10;
    while (!mark.load() && ThreadCpuSeconds() < until) {
    }
    return mark.load();
  };
  bool otherSaw = false, mainSaw = false;
  world::Run("main", [&] {
    world::ThreadRecord* other = world::StartThread("other", [&] {
      second.store(true);
      otherSaw = awaitMark(first);
    });
    first.store(true);
    mainSaw = awaitMark(second);
    world::JoinThread(other);
  });
  EXPECT_TRUE(mainSaw);
  EXPECT_TRUE(otherSaw);
}

}  // namespace
