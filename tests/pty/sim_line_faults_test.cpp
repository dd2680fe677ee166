// What the tool can get wrong on the line, and the line's own pace.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "sim_client.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Brings the loader to "--> Please UPLOAD" for the first part, at the given speed. It skips
// the adapter check and the pauses: the conversation is never ok after it.
void ReachFirstUpload(SimRun& sim, unsigned speed) {
  ASSERT_TRUE(Holds(Exchange(sim, speed, "AAT*VER2\r", "Y or N", AnswerMs), "Y or N"));
  ASSERT_TRUE(Holds(Exchange(sim, speed, "Y", "Y or S ?", AnswerMs), "Y or S ?"));
  ASSERT_TRUE(Holds(Exchange(sim, speed, "Y", "--> Please UPLOAD", AnswerMs), "--> Please UPLOAD"));
}

// `lines` records of 16 bytes of `fill` from address 0, each ended by a carriage return.
std::string ImageLines(int lines, std::uint8_t fill) {
  const std::vector<std::uint8_t> data(16, fill);
  std::string image;
  for (int line = 0; line < lines; ++line)
    image += DataRecord(static_cast<std::uint16_t>(line * 16), data) + "\r";
  return image;
}

std::string WithChecksumOff(std::string record) {
  record.back() = record.back() == '0' ? '1' : '0';
  return record;
}

struct BadRecord {
  const char* name;
  std::string text;
  const char* counter;
};

const BadRecord BadRecords[] = {
    {"bad checksum", WithChecksumOff(DataRecord(0x0100, {1, 2, 3, 4})), "checksum_errors"},
    {"end record with a bad checksum", ":00000001FE", "checksum_errors"},
    {"beyond 0xFFFF", DataRecord(0xFFF8, std::vector<std::uint8_t>(16, 7)), "out_of_range"},
    {"not hex", ":04010000010G0304F3", "malformed"},
    {"count disagrees", ":05010000010203040F", "malformed"},
    {"no colon", DataRecord(0x0200, {9}).substr(1), "malformed"},
    {"extended address record", ":020000040001F9", "malformed"},
    {"overlong line", ":" + std::string(4000, '0'), "malformed"},
    {"binary garbage", std::string("\x01\xFE\x00\x7F\x80", 5), "malformed"},
    {"line feed kept", "\n" + DataRecord(0x0300, {1}), "malformed"},
    {"empty line", "", "malformed"},
};

long CasesCounting(const std::string& counter) {
  long count = 0;
  for (const BadRecord& bad : BadRecords) count += counter == bad.counter;
  return count;
}

TEST_F(SimTest, BadRecordsAreReportedAndTheLoaderGoesOn) {
  ASSERT_TRUE(LaunchSim(sim, {"--fast"}));
  ASSERT_TRUE(OpenPort(sim, 38400));
  ASSERT_NO_FATAL_FAILURE(ReachFirstUpload(sim, 38400));
  std::string image = DataRecord(0x0000, {0x10, 0x20}) + "\r";
  for (const BadRecord& bad : BadRecords) image += bad.text + "\r";
  image += EndRecord + "\r";
  ASSERT_TRUE(SendText(sim, image));
  EXPECT_TRUE(Holds(ReceiveUntil(sim, "Y or S ?", AnswerMs), "Y or S ?"));
  EXPECT_EQ(TerminateSim(sim), 1);

  std::string part = ReportLine(ReadReport(sim), "\"name\": \"UDATA9\"");
  EXPECT_EQ(NumberField(part, "lines"), static_cast<long>(std::size(BadRecords)) + 2);
  EXPECT_EQ(NumberField(part, "data_records"), 1);
  EXPECT_EQ(NumberField(part, "data_bytes"), 2);
  for (const char* counter : {"checksum_errors", "out_of_range", "malformed"}) {
    EXPECT_EQ(NumberField(part, counter), CasesCounting(counter)) << counter;
  }
}

struct SpeedCase {
  const char* name;
  std::vector<Step> steps;
  long garbage;
};

const SpeedCase SpeedCases[] = {
    {"CommandAtASpeedTheAdapterDoesNotKnow", {{9600, "AATE\r", ""}}, 5},
    {"LoaderAnswerAtTheOtherSpeed", {{38400, "AAT*VER2\r", "Y or N"}, {115200, "Y", ""}}, 1},
    {"CommandToALoaderAtTheUploadSpeed",
     {{115200, "AAT*VER2\r", "Y or N"}, {38400, "AATE\r", ""}}, 5},
};

class WrongSpeed : public SimTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(WrongSpeed, BytesArriveAsGarbage) {
  ASSERT_TRUE(LaunchSim(sim, {"--fast"}));
  ASSERT_TRUE(OpenPort(sim, 38400));
  PlaySteps(sim, GetParam().steps, {});
  EXPECT_EQ(TerminateSim(sim), 1);
  EXPECT_EQ(NumberField(ReadReport(sim), "garbage_bytes"), GetParam().garbage);
}

INSTANTIATE_TEST_SUITE_P(Speeds, WrongSpeed, ::testing::ValuesIn(SpeedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimTest, AnswersSentWhileThePortIsAtAnotherSpeedArriveAsGarbage) {
  // 20000 bytes of chatter at 115200 bps take over 1.7 s: time enough to change speed.
  ASSERT_TRUE(LaunchSim(sim, {"--chatter", "20000"}));
  ASSERT_TRUE(OpenPort(sim, 115200));
  ASSERT_NO_FATAL_FAILURE(ReachFirstUpload(sim, 115200));
  ASSERT_TRUE(SendText(sim, DataRecord(0x0000, {1}) + "\r"));
  std::string clean = ReceiveCount(sim, 1, AnswerMs);
  ASSERT_TRUE(SetPortSpeed(sim, 38400));
  std::string rest = ReceiveCount(sim, 20000 - clean.size(), 15000);
  EXPECT_EQ(clean.find('\xFF'), std::string::npos);
  EXPECT_NE(rest.find('\xFF'), std::string::npos);
  EXPECT_EQ(TerminateSim(sim), 1);
  EXPECT_GT(NumberField(ReadReport(sim), "garbled_output_bytes"), 0);
}

TEST_F(SimTest, HangupAfterTheGivenLinesClosesTheLineAndReports) {
  ASSERT_TRUE(LaunchSim(sim, {"--fast", "--hangup-after", "2"}));
  ASSERT_TRUE(OpenPort(sim, 115200));
  ASSERT_NO_FATAL_FAILURE(ReachFirstUpload(sim, 115200));
  std::string image;
  for (std::uint16_t address : {0x00, 0x10, 0x20}) image += DataRecord(address, {1, 2}) + "\r";
  ASSERT_TRUE(SendText(sim, image));
  EXPECT_EQ(AwaitSimExit(sim, AnswerMs), 1);
  char byte;
  ssize_t got = ::read(sim.port, &byte, 1);
  EXPECT_TRUE(got == 0 || (got < 0 && errno != EAGAIN)) << "the port still looks alive";
  std::string report = ReadReport(sim);
  EXPECT_TRUE(Holds(report, "\"ended_by\": \"hang-up\"")) << report;
  EXPECT_EQ(NumberField(report, "image_lines"), 2);
}

TEST_F(SimTest, PacedChatterTakesItsLineTime) {
  // 7680 bytes at 38400 bps take 2 s on a real line.
  ASSERT_TRUE(LaunchSim(sim, {"--chatter", "7680"}));
  ASSERT_TRUE(OpenPort(sim, 38400));
  ASSERT_NO_FATAL_FAILURE(ReachFirstUpload(sim, 38400));
  Clock::time_point start = Clock::now();
  ASSERT_TRUE(SendText(sim, DataRecord(0x0000, {1}) + "\r"));
  EXPECT_EQ(ReceiveCount(sim, 7680, 15000).size(), 7680u);
  EXPECT_GE(MsSince(start), 1500);
}

TEST_F(SimTest, SplitPromptsComeOneByteAtATime) {
  ASSERT_TRUE(LaunchSim(sim, {"--fast", "--split-prompts", "100"}));
  ASSERT_TRUE(OpenPort(sim, 115200));
  Clock::time_point start = Clock::now();
  // The erase question holds at least "\r\n" and "Y or N": seven gaps of 100 ms.
  EXPECT_TRUE(Holds(Exchange(sim, 115200, "AAT*VER2\r", "Y or N", 10000), "Y or N"));
  EXPECT_GE(MsSince(start), 600);
}

// A busy loader holds each prompt back; the report times how long the tool took to
// answer each prompt it answered.
TEST_F(SimTest, DelayedPromptsAndTheTimedAnswers) {
  ASSERT_TRUE(LaunchSim(sim, {"--fast", "--prompt-delay", "300"}));
  ASSERT_TRUE(OpenPort(sim, 115200));
  Clock::time_point start = Clock::now();
  EXPECT_TRUE(Holds(Exchange(sim, 115200, "AAT*VER2\r", "Y or N", AnswerMs), "Y or N"));
  EXPECT_GE(MsSince(start), 300);
  usleep(200'000);
  start = Clock::now();
  EXPECT_TRUE(Holds(Exchange(sim, 115200, "Y", "Y or S ?", AnswerMs), "Y or S ?"));
  EXPECT_GE(MsSince(start), 300);
  EXPECT_EQ(TerminateSim(sim), 1);
  std::string report = ReadReport(sim);
  long erase = NumberField(ReportLine(report, "\"prompt\": \"erase\""), "us");
  EXPECT_GE(erase, 200'000) << report;
  EXPECT_LT(erase, 5'000'000) << report;
  EXPECT_EQ(ReportLine(report, "\"prompt\": \"select\""), "") << report;
}

// On the real clock a pause is judged as the longest it can have been. A select answer
// given the moment its question comes, right after "Y" to the erase question, is short;
// one given 1.2 s after that "Y" is not, even from a simulator stopped for all of that time,
// which reads the "Y" only as it resumes, asks at once and finds the answer waiting.
TEST_F(SimTest, APauseIsShortOnlyIfNoHoldUpOfTheSimulatorCanExplainIt) {
  for (bool heldUp : {false, true}) {
    SCOPED_TRACE(heldUp ? "held up" : "on time");
    ASSERT_TRUE(LaunchSim(sim, {"--fast"}));
    ASSERT_TRUE(OpenPort(sim, 115200));
    ASSERT_TRUE(Holds(Exchange(sim, 115200, "AAT*VER2\r", "Y or N", AnswerMs), "Y or N"));
    if (heldUp) {
      ASSERT_EQ(::kill(sim.pid, SIGSTOP), 0);
    }
    ASSERT_TRUE(SendText(sim, "Y"));
    if (heldUp) {
      ::usleep(1'200'000);
      ASSERT_EQ(::kill(sim.pid, SIGCONT), 0);
    }
    ASSERT_TRUE(Holds(ReceiveUntil(sim, "Y or S ?", AnswerMs), "Y or S ?"));
    ASSERT_TRUE(SendText(sim, "Y"));
    ASSERT_TRUE(Holds(ReceiveUntil(sim, "--> Please UPLOAD", AnswerMs), "--> Please UPLOAD"));
    EXPECT_EQ(TerminateSim(sim), 1);
    std::string problems = ReportLine(ReadReport(sim), "\"problems\"");
    EXPECT_EQ(Holds(problems, "pause after the erase answer"), !heldUp) << problems;
    CleanUpSim(sim);
  }
}

// A pseudo-terminal, unlike a UART's driver, lets the tool's speed change overtake what
// it wrote before: a simulator held up reads an image's last lines, sent at the loader's
// speed, only after the port has gone back to 38400 bps. They were sent at 115200 bps, and
// count as such, all 8.8 KB of them, more than the terminal hands on at once. (A simulator
// that keeps up judges each byte at the speed it sees, as the WrongSpeed cases show.)
TEST_F(SimTest, ASpeedChangeDoesNotOvertakeWhatWasSentBeforeIt) {
  constexpr int Lines = 200;
  ASSERT_TRUE(LaunchSim(sim, {"--fast"}));
  ASSERT_TRUE(OpenPort(sim, 115200));
  ASSERT_NO_FATAL_FAILURE(ReachFirstUpload(sim, 115200));
  ASSERT_EQ(::kill(sim.pid, SIGSTOP), 0);
  ASSERT_TRUE(SendText(sim, ImageLines(Lines, 0x5A) + EndRecord + "\r"));
  ASSERT_TRUE(SetPortSpeed(sim, 38400));
  ::usleep(1'200'000);
  ASSERT_EQ(::kill(sim.pid, SIGCONT), 0);
  // The next prompt, garbled at this speed, says the lines have been taken.
  EXPECT_FALSE(ReceiveCount(sim, 1, AnswerMs).empty());
  EXPECT_EQ(TerminateSim(sim), 1);
  std::string report = ReadReport(sim);
  EXPECT_EQ(NumberField(report, "garbage_bytes"), 0) << report;
  EXPECT_EQ(NumberField(ReportLine(report, "\"name\": \"UDATA9\""), "data_records"), Lines)
      << report;
  EXPECT_FALSE(Holds(report, "not at the loader's speed")) << report;
}

// A paced simulator kept from the cores may be stopped before it has taken the tool's last
// lines off the line: the tool sent them whole, and the stop takes them whole, as the part's
// lines and their bytes say.
TEST_F(SimTest, AStopTakesTheLinesSentBeforeIt) {
  constexpr int Lines = 100;
  ASSERT_TRUE(LaunchSim(sim, {}));
  ASSERT_TRUE(OpenPort(sim, 115200));
  ASSERT_NO_FATAL_FAILURE(ReachFirstUpload(sim, 115200));
  ASSERT_EQ(::kill(sim.pid, SIGSTOP), 0);
  const std::string image = ImageLines(Lines, 0xA5);
  ASSERT_TRUE(SendText(sim, image));
  ASSERT_EQ(::kill(sim.pid, SIGTERM), 0);
  ASSERT_EQ(::kill(sim.pid, SIGCONT), 0);
  EXPECT_EQ(AwaitSimExit(sim, AnswerMs), 1);
  std::string part = ReportLine(ReadReport(sim), "\"name\": \"UDATA9\"");
  EXPECT_EQ(NumberField(part, "lines"), Lines) << part;
  EXPECT_EQ(NumberField(part, "line_bytes"), static_cast<long>(image.size())) << part;
}

}  // namespace
