// What the user is shown during a version-up, and when, in the virtual world: the status
// texts stamped on the world's clock, the counter's every text, the button, and what
// still goes out after the user has said yes to the abort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "texts.h"
#include "virtual_run.h"
#include "world.h"

namespace {

// The adapter's clock in the world counts microseconds.
constexpr std::int64_t NsPerUs = 1000;

// When `text` was shown, or -1.
std::int64_t ShownAt(const std::vector<std::string>& texts, const std::vector<std::int64_t>& at,
                     const char* text) {
  auto found = std::find(texts.begin(), texts.end(), text);
  return found == texts.end() ? -1 : at[found - texts.begin()];
}

// A command byte's wire time at the command speed, in nanoseconds.
constexpr std::int64_t CommandByteNs = 10 * 1'000'000'000LL / 38400;

// The completion text comes 100 ms after the final check's answer has arrived, and the
// Version-up button is disabled at that moment.
TEST(VirtualShown, TheCompletionTextComesOneHundredMillisecondsAfterTheFinalAnswer) {
  VirtualRun run = RunVirtualVersionUp({"--expect-final-check"});
  ASSERT_TRUE(run.completed);
  ASSERT_FALSE(run.adapterSaid.empty());
  std::int64_t answered = run.adapterSaid.back().sentAt * NsPerUs + CommandByteNs;
  std::int64_t shown =
      ShownAt(run.frontEnd.statuses, run.frontEnd.statusAtNs, text::Completed) - answered;
  EXPECT_GE(shown, 100 * world::NsPerMs);
  EXPECT_LT(shown, 101 * world::NsPerMs);
  EXPECT_TRUE(run.frontEnd.versionUpDisabled);
  EXPECT_EQ(run.frontEnd.versionUpDisabledAtNs,
            ShownAt(run.frontEnd.statuses, run.frontEnd.statusAtNs, text::Completed));
}

// The erase status follows the 1000 ms pause after the erase answer "Y", not the answer.
TEST(VirtualShown, TheEraseStatusComesAfterItsPause) {
  VirtualRun run = RunVirtualVersionUp({"--expect-final-check"});
  auto answer = std::find_if(run.toolSaid.begin(), run.toolSaid.end(),
                             [](const ToolUtterance& said) { return said.text == "Y"; });
  ASSERT_NE(answer, run.toolSaid.end());
  std::int64_t shown =
      ShownAt(run.frontEnd.uploadStatuses, run.frontEnd.uploadStatusAtNs, text::Erasing) -
      answer->endAt * NsPerUs;
  EXPECT_GT(shown, 998 * world::NsPerMs);
  EXPECT_LE(shown, 1000 * world::NsPerMs);
}

// The counter's every text: the sent bytes growing at each step of the part bar, the
// total and the overall percentage with them, ending on the whole.
TEST(VirtualShown, TheCounterCountsUpToTheWholeAtEveryStep) {
  VirtualRun run = RunVirtualVersionUp({"--expect-final-check"});
  const std::vector<std::string>& counters = run.frontEnd.counters;
  int steps = 0;
  for (int step : run.frontEnd.partStepsPerImage) steps += step;
  ASSERT_EQ(counters.size(), static_cast<std::size_t>(steps));
  int lastSent = 0, lastPercent = 0;
  for (const std::string& counter : counters) {
    int sent = 0, total = 0, percent = 0;
    ASSERT_EQ(std::sscanf(counter.c_str(), text::ByteCounterFormat, &sent, &total, &percent), 3)
        << counter;
    EXPECT_GT(sent, lastSent) << counter;
    EXPECT_GE(percent, lastPercent) << counter;
    EXPECT_EQ(total, 595619) << counter;
    EXPECT_LE(percent, static_cast<int>(static_cast<long long>(sent) * 100 / total)) << counter;
    lastSent = sent;
    lastPercent = percent;
  }
  EXPECT_EQ(lastSent, 595619);
  EXPECT_EQ(lastPercent, 100);
}

// After the user's yes, the tool sends at most the line it was sending: the abort is
// seen between two lines, not at the end of the image.
TEST(VirtualShown, NothingButTheCurrentLineGoesOutAfterYes) {
  for (bool closeBox : {false, true}) {
    FrontEndScript script;
    script.escapeAtPercent = 10;
    script.closeBoxInstead = closeBox;
    VirtualRun run = RunVirtualVersionUp({}, script);
    ASSERT_GE(run.frontEnd.writesAtAnswer, 0) << "the question was asked";
    EXPECT_LE(run.writes - run.frontEnd.writesAtAnswer, 1) << (closeBox ? "close box" : "Esc");
    EXPECT_FALSE(run.completed);
  }
}

}  // namespace
