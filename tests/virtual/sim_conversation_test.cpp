// The adapter as the judge of the whole conversation: a scripted tool that keeps every
// rule, and the same script with one fault at a time, in the virtual world: the script's
// pauses are the world's, and the judge measures them on its clock.
#include <fstream>
#include <string>
#include <vector>

#include "os_thread.h"
#include "sim_client.h"
#include "world.h"

namespace {

// The index is the part number used throughout the script, and each name serves three times: as
// the image's file name, in the report's problems and in the names of its pauses.
const char* const PartNames[] = {"UDATA9", "UDATAA", "UDATAB", "UDATAC", "UDATAD", "UDATAE"};
// Must equal the number of names above, since WriteImages and Upload index PartNames or count
// parts by it.
constexpr int Parts = 6;
// A little over the tool's pauses.
constexpr std::uint32_t PauseMs = 1100;
constexpr std::uint32_t FinalCheckPauseMs = 3200;

// Each value but None changes one step of the script, and a step compares the fault only where it
// is worked in. The faults in the image lines touch part 0 alone, so the other parts stay as
// written to the files.
enum class Fault {
  None,
  AnswersBeforeThePrompts,
  NoPauseBeforeIdentify,
  NeverRaisesTheSpeed,
  FinalCheckAtTheUploadSpeed,
  LineFeedAfterACommand,
  LineFeedAfterTheEraseAnswer,
  LineFeedAfterAnImage,
  RepeatedRecord,
  ReorderedRecords,
  SkipsTheFifthPart,
  EntersTheLoaderAgain,
  NoFinalCheck,
  BadChecksum,
  LineAtTheCommandSpeed,
};

// How far the script goes: a fault shows early, and what follows would only add problems.
enum class Until { Identify, EraseAnswer, FirstPart, FifthPart, End };

// Three data records of eight bytes and the end record. Address and fill both depend on the part
// and the record, so no data line occurs twice unless a fault repeats it: part 2, record 1 is
// eight bytes of 0x21 at address 0x208.
std::vector<std::string> ImageLines(int part) {
  std::vector<std::string> lines;
  for (int r = 0; r < 3; ++r) {
    // The parentheses matter: they ask for eight copies of the value, where braces would make a
    // vector of two elements.
    std::vector<std::uint8_t> data(8, static_cast<std::uint8_t>(part * 16 + r));
    lines.push_back(DataRecord(static_cast<std::uint16_t>(0x100 * part + 8 * r), data));
  }
  lines.push_back(EndRecord);
  return lines;
}

// Must run before the simulator is launched with --expect-dir on this folder. Binary mode keeps
// the CR LF as written on every platform; the wire gets the same lines with CR alone.
void WriteImages(const std::string& folder) {
  for (int k = 0; k < Parts; ++k) {
    std::ofstream file(folder + "/" + PartNames[k] + ".hex", std::ios::binary);
    for (const std::string& line : ImageLines(k)) file << line << "\r\n";
  }
}

// Changes the last digit to one that surely differs: a '0' becomes '1', anything else becomes '0'.
// The record must not be empty; it comes by value, so the caller's line stays whole.
std::string BadChecksum(std::string record) {
  record.back() = record.back() == '0' ? '1' : '0';
  return record;
}

// A part's lines as the script sends them, the fault worked in.
std::vector<std::string> LinesToSend(int part, Fault fault) {
  std::vector<std::string> lines = ImageLines(part);
  if (part != 0) return lines;
  if (fault == Fault::RepeatedRecord) lines.insert(lines.begin() + 1, lines[0]);
  if (fault == Fault::ReorderedRecords) std::swap(lines[0], lines[1]);
  if (fault == Fault::BadChecksum) lines[1] = BadChecksum(lines[1]);
  return lines;
}

// Each line ends with CR only, as a line feed here would be reported as a problem in every
// conversation that sends an image.
std::string Wire(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r";
  return text;
}

// An ASSERT leaves only the function it stands in, so a caller that has to stop as well wraps its
// call in ASSERT_NO_FATAL_FAILURE.
void Expect(SimRun& sim, const std::string& wanted) {
  ASSERT_TRUE(Holds(ReceiveUntil(sim, wanted, AnswerMs), wanted)) << wanted;
}

// Sets the speed every time, which is what brings the port back from 115200 to 38400 for the final
// check. Waiting for OK puts the pause that follows after the answer, not after the question.
void Command(SimRun& sim, unsigned speed, const std::string& bytes) {
  ASSERT_TRUE(SetPortSpeed(sim, speed));
  ASSERT_TRUE(SendText(sim, bytes));
  Expect(sim, "OK\r\n");
}

void SendPart(SimRun& sim, int k, Fault fault, unsigned speed) {
  std::vector<std::string> lines = LinesToSend(k, fault);
  if (k == 0 && fault == Fault::LineAtTheCommandSpeed) {
    ASSERT_TRUE(SetPortSpeed(sim, 38400));
    ASSERT_TRUE(SendText(sim, lines[0] + "\r"));
    // The port's speed changes once that line has left.
    ASSERT_TRUE(SetPortSpeed(sim, speed));
    lines.erase(lines.begin());
  }
  std::string text = Wire(lines);
  if (k == 0 && fault == Fault::LineFeedAfterAnImage) text += "\n";
  ASSERT_TRUE(SendText(sim, text));
}

// The adapter check: probe, identification, information, each after its pause.
void CheckAdapter(SimRun& sim, Fault fault, Until until) {
  ASSERT_NO_FATAL_FAILURE(
      Command(sim, 38400, fault == Fault::LineFeedAfterACommand ? "AATE\r\n" : "AATE\r"));
  if (fault != Fault::NoPauseBeforeIdentify) OsSleep(PauseMs);
  ASSERT_NO_FATAL_FAILURE(Command(sim, 38400, "AATI2\r"));
  // Leaves before AATI5, as the rows that stop here look only for faults in AATE or in the pause
  // before AATI2.
  if (until == Until::Identify) return;
  OsSleep(PauseMs);
  ASSERT_NO_FATAL_FAILURE(Command(sim, 38400, "AATI5\r"));
  // This is the pause before the speed switch, which is the first thing Upload does.
  OsSleep(PauseMs);
}

// The loader: erase, then each part selected and sent.
void Upload(SimRun& sim, Fault fault, Until until) {
  unsigned speed = fault == Fault::NeverRaisesTheSpeed ? 38400 : 115200;
  ASSERT_TRUE(SetPortSpeed(sim, speed));
  if (fault == Fault::AnswersBeforeThePrompts) {
    // The erase answer, the first selection and the first image follow the command without
    // waiting, which gives the three problems its row names.
    ASSERT_TRUE(SendText(sim, "AAT*VER2\rYY" + Wire(ImageLines(0))));
    Expect(sim, "Y or S ?");
    return;
  }
  ASSERT_TRUE(SendText(sim, "AAT*VER2\r"));
  Expect(sim, "Y or N");
  ASSERT_TRUE(SendText(sim, fault == Fault::LineFeedAfterTheEraseAnswer ? "Y\n" : "Y"));
  OsSleep(PauseMs);
  // Every part goes through the same order: question, answer, pause, upload prompt, pause, lines.
  // The answer and the lines must each wait for their prompt, or the script would add the
  // AnswersBeforeThePrompts problems to its own fault.
  for (int k = 0; k < Parts; ++k) {
    Expect(sim, "Y or S ?");
    if (until == Until::EraseAnswer) return;
    // Parts count from 0, so 4 is the fifth, UDATAD.
    bool skip = k == 4 && fault == Fault::SkipsTheFifthPart;
    ASSERT_TRUE(SendText(sim, skip ? "S" : "Y"));
    // Nothing here tests Until::FifthPart: the skip itself ends the upload, and Converse then
    // leaves out the final check because the row does not ask for End.
    if (skip) return;
    OsSleep(PauseMs);
    Expect(sim, "--> Please UPLOAD");
    OsSleep(PauseMs);
    ASSERT_NO_FATAL_FAILURE(SendPart(sim, k, fault, speed));
    if (k == 0 && until == Until::FirstPart) {
      // Waits for the next part's question, so the simulator is not ended while the first image is
      // still being taken.
      Expect(sim, "Y or S ?");
      return;
    }
  }
}

void FinalCheck(SimRun& sim, Fault fault) {
  OsSleep(FinalCheckPauseMs);
  if (fault == Fault::EntersTheLoaderAgain) {
    // The port is still at the upload speed here, so entering the loader again brings no speed
    // problem with it. The erase question is answered too, hence two entries and two erasures in
    // the report.
    ASSERT_TRUE(SendText(sim, "AAT*VER2\r"));
    Expect(sim, "Y or N");
    ASSERT_TRUE(SendText(sim, "Y"));
    Expect(sim, "Y or S ?");
    return;
  }
  if (fault == Fault::NoFinalCheck) return;
  unsigned speed = fault == Fault::FinalCheckAtTheUploadSpeed ? 115200 : 38400;
  ASSERT_NO_FATAL_FAILURE(Command(sim, speed, "AAT&F&WI5\r"));
}

// Each stage runs only if the one before had no fatal failure. Only Until::End reaches the final
// check.
void Converse(SimRun& sim, Fault fault, Until until) {
  ASSERT_NO_FATAL_FAILURE(CheckAdapter(sim, fault, until));
  if (until == Until::Identify) return;
  ASSERT_NO_FATAL_FAILURE(Upload(sim, fault, until));
  if (until != Until::End) return;
  ASSERT_NO_FATAL_FAILURE(FinalCheck(sim, fault));
}

// The script in the world, then the simulator's end: its exit status, -1 when the script
// could not go on.
int Conversation(SimRun& sim, Fault fault, Until until) {
  // Stays -1 if an ASSERT leaves the lambda before TerminateSim, so a broken script matches
  // neither the 0 nor the 1 that the tests expect.
  int status = -1;
  world::Run("the scripted tool", [&] {
    ASSERT_TRUE(OpenPort(sim, 38400));
    ASSERT_NO_FATAL_FAILURE(Converse(sim, fault, until));
    status = TerminateSim(sim);
  });
  return status;
}

// images and finalCheck are set only in rows that run to Until::End, since a conversation cut
// short would miss those expectations as well.
struct Row {
  const char* name;
  Fault fault;
  Until until;
  bool images;                     // --expect-dir with the script's images
  bool finalCheck;                 // --expect-final-check
  std::vector<std::string> named;  // the problems the report must name
};

// The named texts are pieces of the report's JSON as written, so a quote inside a problem is
// looked for with its backslash.
const Row Rows[] = {
    {"AnswersBeforeThePrompts",
     Fault::AnswersBeforeThePrompts,
     Until::FirstPart,
     false,
     false,
     {"\\\"Y\\\" to the erase question before it was asked",
      "\\\"Y\\\" to the question for UDATA9 before it was asked",
      "image lines before \\\"--> Please UPLOAD\\\""}},
    {"NoPauseBeforeIdentify",
     Fault::NoPauseBeforeIdentify,
     Until::Identify,
     false,
     false,
     {"pause before AATI2: "}},
    {"NeverRaisesTheSpeed",
     Fault::NeverRaisesTheSpeed,
     Until::EraseAnswer,
     false,
     false,
     {"AAT*VER2 at 38400 bps, wanted 115200 bps"}},
    {"FinalCheckAtTheUploadSpeed",
     Fault::FinalCheckAtTheUploadSpeed,
     Until::End,
     true,
     true,
     {"AAT&F&WI5 at 115200 bps, wanted 38400 bps"}},
    {"LineFeedAfterACommand",
     Fault::LineFeedAfterACommand,
     Until::Identify,
     false,
     false,
     {"1 line feeds sent"}},
    {"LineFeedAfterTheEraseAnswer",
     Fault::LineFeedAfterTheEraseAnswer,
     Until::EraseAnswer,
     false,
     false,
     {"1 line feeds sent"}},
    {"LineFeedAfterAnImage",
     Fault::LineFeedAfterAnImage,
     Until::FirstPart,
     false,
     false,
     {"1 line feeds sent"}},
    {"RepeatedRecord",
     Fault::RepeatedRecord,
     Until::FirstPart,
     false,
     false,
     {"UDATA9 line 2 repeats an earlier line"}},
    {"ReorderedRecords", Fault::ReorderedRecords, Until::End, true, true, {"UDATA9 line 1 is "}},
    {"SkipsTheFifthPart",
     Fault::SkipsTheFifthPart,
     Until::FifthPart,
     false,
     false,
     {"UDATAD answered \\\"S\\\", not selected"}},
    {"EntersTheLoaderAgain",
     Fault::EntersTheLoaderAgain,
     Until::End,
     false,
     false,
     {"the loader entered 2 times", "the flash erased 2 times", "after the sixth part"}},
    {"NoFinalCheck", Fault::NoFinalCheck, Until::End, true, true, {"no final check"}},
    {"BadChecksum",
     Fault::BadChecksum,
     Until::FirstPart,
     false,
     false,
     {"UDATA9 records with a bad checksum"}},
    {"LineAtTheCommandSpeed",
     Fault::LineAtTheCommandSpeed,
     Until::FirstPart,
     false,
     false,
     {"1 image lines not at the loader's speed (first: UDATA9 line 1 at 38400 bps)"}},
};

std::vector<std::string> Options(const SimRun& sim, bool images, bool finalCheck) {
  std::vector<std::string> options = {"--fast"};
  // The folder must come straight after --expect-dir, as its value.
  if (images) options.insert(options.end(), {"--expect-dir", sim.folder});
  if (finalCheck) options.push_back("--expect-final-check");
  return options;
}

class FaultyConversation : public SimTest, public ::testing::WithParamInterface<Row> {};

TEST_P(FaultyConversation, IsNotOkAndTheProblemIsNamed) {
  const Row& row = GetParam();
  WriteImages(sim.folder);
  ASSERT_TRUE(LaunchSim(sim, Options(sim, row.images, row.finalCheck)));
  // Exactly 1: the script got through and the judge objected. A -1 would mean that the script
  // itself failed.
  EXPECT_EQ(Conversation(sim, row.fault, row.until), 1);
  std::string report = ReadReport(sim);
  std::string problems = ReportLine(report, "\"problems\"");
  EXPECT_TRUE(Holds(report, "\"ok\": false")) << problems;
  for (const std::string& named : row.named)
    EXPECT_TRUE(Holds(problems, named)) << named << "\n" << problems;
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Conversations, FaultyConversation, ::testing::ValuesIn(Rows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimTest, FaithfulConversationIsOkAndItsPausesAreMeasured) {
  WriteImages(sim.folder);
  ASSERT_TRUE(LaunchSim(sim, Options(sim, true, true)));
  EXPECT_EQ(Conversation(sim, Fault::None, Until::End), 0);
  std::string report = ReadReport(sim);
  EXPECT_TRUE(Holds(report, "\"ok\": true")) << report;
  std::vector<std::string> pauses = {"before AATI2", "before AATI5", "before the speed switch",
                                     "after the erase answer", "before the final check"};
  // Six more, one for each part, make eleven pauses in all.
  for (const char* part : PartNames) pauses.push_back(std::string("after selecting ") + part);
  for (const std::string& pause : pauses) {
    // The closing quote is left out, so a reported name may go on after this text.
    std::string line = ReportLine(report, "\"name\": \"" + pause);
    ASSERT_NE(line, "") << pause;
    EXPECT_GE(NumberField(line, "ms"), NumberField(line, "least")) << pause << ": " << line;
    EXPECT_TRUE(Holds(line, "\"most\": null")) << "judged from below only: " << line;
  }
}

}  // namespace
