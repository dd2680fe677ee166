// What the version-up makes of the adapter's answers, in the virtual world: which model
// line is the adapter, what counts as the final check's answer, and the port it leaves
// behind each failure box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "texts.h"
#include "virtual_run.h"
#include "world.h"

namespace {

struct AnswerCase {
  const char* name;
  std::vector<std::string> adapter;
  bool completes;
  std::vector<std::string> boxes;
};

const AnswerCase AnswerCases[] = {
    {"a model line with KT90 alone", {"--model-line", "KT90RX DATA ADAPTER"}, true, {}},
    {"a model line with PHS alone", {"--model-line", "PHS DATA CARD"}, true, {}},
    {"a model line with neither", {"--model-line", "XY-100 DATA CARD"}, false,
     {BoxText(text::CaptionError, text::WrongModel)}},
    // What the loader said during the upload is still queued when the final check goes
    // out; none of it is the check's answer.
    {"a loader that chatters and never answers the final check",
     {"--chatter", "4000", "--no-final-check"}, false,
     {BoxText(text::CaptionStatus, text::VersionUnconfirmed)}},
    {"one framed answer to the final check", {"--final-check-one-answer"}, false,
     {BoxText(text::CaptionStatus, text::VersionUnconfirmed)}},
    {"no answer to the information", {"--no-info"}, false,
     {BoxText(text::CaptionStatus, text::CheckPower)}},
    {"no answer to either identification", {"--no-answer"}, false,
     {BoxText(text::CaptionStatus, text::CheckConnection)}},
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class VirtualAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(VirtualAnswers, DecideTheOutcomeAndLeaveThePortClosedAndPurged) {
  const AnswerCase& c = GetParam();
  VirtualRun run = RunVirtualVersionUp(c.adapter);
  EXPECT_EQ(run.completed, c.completes);
  EXPECT_EQ(run.frontEnd.messages, c.boxes);
  // Closed by the command itself, not by the program's quit after it.
  EXPECT_EQ(run.readerRunningAfterCommand, c.completes);
  EXPECT_EQ(run.portOpenAfterCommand, c.completes) << "a failure box closes the port";
  // The reader drops what the driver still holds as it ends, then closes the port.
  EXPECT_EQ(run.closes, 1);
  EXPECT_EQ(run.closesAfterPurge, run.closes);
  EXPECT_EQ(Listed(c.completes ? run.problems : Unexplained(run, EndedEarly)), "");
}

INSTANTIATE_TEST_SUITE_P(Adapters, VirtualAnswers, ::testing::ValuesIn(AnswerCases), NamedCase());

// The probe of --find gives up on a silent port 4 s after its question, 800 ms after the
// open, and closes the port: late by no more than the wire's latency (2 ms) and one idle
// turn of its polling (1 ms).
TEST(VirtualProbeTimeOut, EndsFourSecondsAfterItsQuestion) {
  VirtualProbe probe = RunVirtualProbe({"--no-answer"});
  ASSERT_EQ(probe.verdict, "no answer");
  std::int64_t waited = probe.closedAtNs - probe.portOpenedAtNs;
  EXPECT_GE(waited, (800 + 4000) * world::NsPerMs);
  EXPECT_LE(waited, (800 + 4000 + 2 + 1) * world::NsPerMs);
}

}  // namespace
