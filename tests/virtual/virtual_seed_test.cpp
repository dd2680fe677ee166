// Drawn version-ups: each seed's run goes as drawn, and the same seed runs the same way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "virtual_seed.h"
#include "whole_file.h"
#include "world.h"

namespace {

class VirtualSeed : public ::testing::TestWithParam<int> {};

TEST_P(VirtualSeed, RunsAsDrawn) { EXPECT_EQ(SoakOne(static_cast<std::uint64_t>(GetParam())), ""); }

// Range leaves out its end, so the seeds are 1 to 20. Seed 0 would run the threads in turn instead
// of in a drawn order.
INSTANTIATE_TEST_SUITE_P(Seeds, VirtualSeed, ::testing::Range(1, 21));

TEST(VirtualSeedTrace, TheSameSeedGivesTheSameTraceByteForByte) {
  if (world::FreeRunning()) GTEST_SKIP() << "threads running side by side take the host's order";
  for (std::uint64_t seed : {3u, 7u, 11u}) {
    // The process id keeps test processes running at the same time from writing each other's
    // traces.
    std::string first = "/tmp/kt90-virtual-" + std::to_string(::getpid()) + "-a.trace";
    std::string second = "/tmp/kt90-virtual-" + std::to_string(::getpid()) + "-b.trace";
    EXPECT_EQ(SoakOne(seed, first), "");
    EXPECT_EQ(SoakOne(seed, second), "");
    std::string a = ReadWholeFile(first), b = ReadWholeFile(second);
    ::unlink(first.c_str());
    ::unlink(second.c_str());
    // Two empty traces would also be equal, so a known command has to be found first.
    EXPECT_NE(a.find(" tx 38400 AATE\\r"), std::string::npos) << "seed " << seed << ":\n" << a;
    // Compared as a bool, so that a failure does not print both traces in full.
    EXPECT_TRUE(a == b) << "seed " << seed << ": the traces differ";
  }
}

}  // namespace
