// The replayed adapter on its own, fed bytes as the line would feed them.
#include <gtest/gtest.h>

#include <string>

#include "adapter.h"
#include "replay.h"
#include "sim_options.h"

namespace {

// The tool sent "AB" at 38400 bps; 5 ms later the adapter answered "xy", and 10 ms after
// that "z", on its own; then the tool sent "C" at 115200 bps.
constexpr const char* Trace =
    "# a trace\n"
    "       100 open /dev/pts/9\n"
    "       200 speed 38400\n"
    "      1000 tx 38400 AB\n"
    "      6000 rx 38400 x\\x79\n"
    "     16000 rx 38400 z\n"
    "     17000 speed 115200\n"
    "     20000 tx 115200 C\n"
    "     20000 outcome done\n";

// Starts from a new adapter each time, so nothing queued by an earlier case is left. The trace
// must load before the replay starts; a trace that fails to load ends this helper before
// StartReplay.
void Load(const char* text) {
  StartAdapter(SimOptions{});
  std::string error;
  ASSERT_TRUE(LoadReplayText(text, "trace", error)) << error;
  StartReplay();
}

// All the bytes of one call arrive at the same millisecond and speed; a case that needs them apart
// calls it once for each.
void Feed(const std::string& bytes, unsigned speed, long long ms) {
  for (char byte : bytes) ReplayReceive(static_cast<unsigned char>(byte), speed, ms);
}

// Reads the queue without taking anything from it, so a case can look again after feeding more.
std::string Queued() {
  std::string bytes;
  for (const OutByte& out : Adapter.outgoing) bytes += static_cast<char>(out.value);
  return bytes;
}

// Trace times are in microseconds and count from the last byte sent before the answer. B arrives
// at 120 ms, so x, 5 ms after the tx line, is due at 125, and z, 15 ms after it, at 135. The y
// shares x's line and has no delay of its own, hence 0.
TEST(Replay, AnswersGoOutOnceTheToolSentWhatPrecededThemAfterTheirDelays) {
  Load(Trace);
  Feed("A", 38400, 100);
  EXPECT_EQ(Queued(), "");
  Feed("B", 38400, 120);
  ASSERT_EQ(Queued(), "xyz");
  EXPECT_EQ(Adapter.outgoing[0].dueAt, 125);
  EXPECT_EQ(Adapter.outgoing[1].dueAt, 0);
  EXPECT_EQ(Adapter.outgoing[2].dueAt, 135);
  EXPECT_EQ(Adapter.outgoing[0].speed, 38400u);
  Feed("C", 115200, 200);
  // Empty only now that C has come: the trace counts as followed once its last sent byte is
  // matched.
  EXPECT_TRUE(ReplayProblems().empty());
}

TEST(Replay, TheFirstDepartureIsReportedAndEndsTheAnswers) {
  struct Case {
    const char* name;
    std::string sent;
    unsigned lastSpeed;
    const char* problem;
  } cases[] = {
      {"a different byte", "AX", 38400, "at byte 2 of what it sent (trace line 4, after \"A\"): it sent X (0x58), the trace shows B (0x42)"},
      {"another line speed", "ABC", 38400, "at byte 3 of what it sent (trace line 8, after \"AB\"): it sent C (0x43) at 38400 bps, the trace at 115200 bps"},
      {"more than the trace", "ABCD", 115200, "the tool sent more than the trace shows, from byte 4: D (0x44)"},
      {"less than the trace", "A", 38400, "the tool sent 1 of the 3 bytes the trace shows; the next would have been B (0x42)"},
  };
  for (const Case& c : cases) {
    // Loads the trace anew, as a departure lasts for the rest of a replay.
    Load(Trace);
    for (std::size_t i = 0; i < c.sent.size(); ++i)
      Feed(c.sent.substr(i, 1), i + 1 == c.sent.size() ? c.lastSpeed : (i < 2 ? 38400 : 115200), 10);
    std::vector<std::string> problems = ReplayProblems();
    // Exactly one problem, since what follows the first departure is not reported again.
    ASSERT_EQ(problems.size(), 1u) << c.name;
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << c.name << ": " << problems[0];
  }
  // X departs at byte 2; the B and C after it would fit the trace but must not bring the answers
  // back.
  Load(Trace);
  Feed("AX", 38400, 10);
  Feed("BC", 38400, 10);
  EXPECT_EQ(Queued(), "") << "no answer after a departure";
}

TEST(Replay, ATraceThatIsNoneIsRefusedWithItsLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"10 tx 38400 AATE\\q\n", "trace:1:"},
      {"# heading\nnot a line\n", "trace:2:"},
      {"10 rx fast OK\n", "trace:1:"},
      {"10 open /dev/pts/1\n10 exit 1\n", "no bytes"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(LoadReplayText(c.text, "trace", error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
  }
}

}  // namespace
