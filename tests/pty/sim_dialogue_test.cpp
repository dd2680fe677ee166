// The simulator as the tool meets it: the whole dialogue, and the ways the adapter can fail.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sim_client.h"

namespace {

const char* const PartNames[] = {"UDATA9", "UDATAA", "UDATAB", "UDATAC", "UDATAD", "UDATAE"};
constexpr int Parts = 6;

long LineFeeds(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// Small images shaped like the real set: full records, a short last one, the top of the
// address space, a part with nothing but the end record, a part high in memory.
std::vector<std::string> ImageLines(int part) {
  if (part == 4) return {EndRecord};
  std::uint16_t base = part == 5 ? 0xD000 : 0x0000;
  std::vector<std::string> lines;
  for (int r = 0; r < 3; ++r) {
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 16; ++i) data.push_back(static_cast<std::uint8_t>(part * 31 + r * 16 + i));
    lines.push_back(DataRecord(static_cast<std::uint16_t>(base + r * 16), data));
  }
  lines.push_back(DataRecord(static_cast<std::uint16_t>(base + 48), {0xFF, 0x00, 0x5A, 0xA5, 0x0D}));
  if (part == 0) lines.push_back(DataRecord(0xFFF0, std::vector<std::uint8_t>(16, 0x42)));
  lines.push_back(EndRecord);
  return lines;
}

long DataBytes(int part) {
  if (part == 4) return 0;
  return 3 * 16 + 5 + (part == 0 ? 16 : 0);
}

void WriteExpectedImages(const std::string& folder) {
  for (int k = 0; k < Parts; ++k) {
    std::ofstream file(folder + "/" + PartNames[k] + ".hex", std::ios::binary);
    for (const std::string& line : ImageLines(k)) file << line << "\r\n";
  }
}

// The tool sends each line with its carriage return and without its line feed.
std::string ImageOnTheWire(int part) {
  std::string text;
  for (const std::string& line : ImageLines(part)) text += line + "\r";
  return text;
}

void UploadAllParts(SimRun& sim) {
  ASSERT_TRUE(Holds(Exchange(sim, 115200, "AAT*VER2\r", "Y or N", AnswerMs), "Y or N"));
  ASSERT_TRUE(Holds(Exchange(sim, 115200, "Y", "Y or S ?", AnswerMs), "Y or S ?"));
  for (int k = 0; k < Parts; ++k) {
    SCOPED_TRACE(PartNames[k]);
    ASSERT_TRUE(Holds(Exchange(sim, 115200, "Y", "--> Please UPLOAD", AnswerMs), "--> Please UPLOAD"));
    ASSERT_TRUE(SendText(sim, ImageOnTheWire(k)));
    if (k + 1 < Parts) {
      ASSERT_TRUE(Holds(ReceiveUntil(sim, "Y or S ?", AnswerMs), "Y or S ?"));
    }
  }
}

TEST_F(SimTest, HappyDialogueFillsAllSixPartsAndPassesTheFinalCheck) {
  WriteExpectedImages(sim.folder);
  ASSERT_TRUE(LaunchSim(sim, {"--fast", "--expect-dir", sim.folder}));
  ASSERT_TRUE(OpenPort(sim, 38400));
  EXPECT_EQ(Exchange(sim, 38400, "AATE\r", "OK\r\n", AnswerMs), "\r\nOK\r\n");
  std::string model = Exchange(sim, 38400, "AATI2\r", "OK\r\n", AnswerMs);
  EXPECT_TRUE(Holds(model, "KT90")) << model;
  EXPECT_EQ(LineFeeds(model), 4);
  EXPECT_EQ(LineFeeds(Exchange(sim, 38400, "AATI5\r", "OK\r\n", AnswerMs)), 4);
  // A tool may close its port and open it again: the adapter stays plugged in.
  ClosePort(sim);
  ASSERT_TRUE(OpenPort(sim, 115200));
  ASSERT_NO_FATAL_FAILURE(UploadAllParts(sim));
  // After the last part the interpreter is back; it follows the speed a command comes at,
  // and its answer shows that the last image has been taken in.
  EXPECT_EQ(Exchange(sim, 115200, "AATE\r", "OK\r\n", AnswerMs), "\r\nOK\r\n");
  EXPECT_EQ(LineFeeds(Exchange(sim, 38400, "AAT&F&WI5\r", "OK\r\n", AnswerMs)), 4);
  // This script keeps none of the tool's pauses and probes after the sixth part, so the
  // conversation is not ok (its rules have their own table); the memory and lines are.
  EXPECT_EQ(TerminateSim(sim), 1);

  std::string report = ReadReport(sim);
  for (int k = 0; k < Parts; ++k) {
    SCOPED_TRACE(PartNames[k]);
    std::string part = ReportLine(report, std::string("\"name\": \"") + PartNames[k] + "\"");
    EXPECT_EQ(NumberField(part, "lines"), static_cast<long>(ImageLines(k).size()));
    EXPECT_EQ(NumberField(part, "line_bytes"), static_cast<long>(ImageOnTheWire(k).size()));
    EXPECT_EQ(NumberField(part, "data_bytes"), DataBytes(k));
    EXPECT_EQ(NumberField(part, "checksum_errors"), 0);
    EXPECT_TRUE(Holds(part, "\"match\": true")) << part;
  }
  EXPECT_EQ(NumberField(ReportLine(report, "\"text\": \"AATI2\""), "speed"), 38400);
  EXPECT_EQ(NumberField(ReportLine(report, "\"text\": \"AAT*VER2\""), "speed"), 115200);
  EXPECT_TRUE(Holds(report, "\"final_check\": {\"received\": true, \"answered\": true}"));
  std::string problems = ReportLine(report, "\"problems\"");
  EXPECT_TRUE(Holds(problems, "pause before AATI2")) << problems;
  EXPECT_FALSE(Holds(problems, "differs from the expected image")) << problems;
  EXPECT_FALSE(Holds(problems, "not the image's line")) << problems;
}

// Nobody holds the port but the client: while it has the port closed nobody has it open,
// and the adapter waits for the next opener. What was written before the close is taken at
// the speed it was sent at, and the speed the next opener sets is the one heard.
TEST_F(SimTest, TheAdapterWaitsThroughThePortBeingClosedAndOpenedAgain) {
  // Paced, so that what was written is still on its way as the port closes.
  ASSERT_TRUE(LaunchSim(sim, {}));
  ASSERT_TRUE(OpenPort(sim, 38400));
  ASSERT_TRUE(SendText(sim, "AATE\rAATI5\r"));
  ClosePort(sim);
  // Closed for many of the simulator's looks at the line, each of which finds nobody there.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(OpenPort(sim, 38400)) << "the adapter left with the port's last holder";
  std::string answered = ReceiveUntil(sim, "2001/03/15\r\n\r\nOK\r\n", AnswerMs);
  EXPECT_TRUE(Holds(answered, "\r\nOK\r\n\r\nKT90RX FIRMWARE")) << answered;
  ClosePort(sim);
  ASSERT_TRUE(OpenPort(sim, 115200));
  EXPECT_TRUE(Holds(Exchange(sim, 115200, "AATI2\r", "OK\r\n", AnswerMs), "KT90"));
  TerminateSim(sim);
  std::string report = ReadReport(sim);
  EXPECT_TRUE(Holds(report, "\"ended_by\": \"signal\"")) << report;
  EXPECT_EQ(NumberField(ReportLine(report, "\"text\": \"AATI5\""), "speed"), 38400);
  EXPECT_EQ(NumberField(ReportLine(report, "\"text\": \"AATI2\""), "speed"), 115200);
}

TEST_F(SimTest, PartsUnlikeTheExpectedImagesFailTheRun) {
  WriteExpectedImages(sim.folder);
  std::ofstream(sim.folder + "/UDATAE.hex", std::ios::binary)
      << DataRecord(0xD000, {0x01}) << "\r\n" << EndRecord << "\r\n";
  ASSERT_TRUE(LaunchSim(sim, {"--fast", "--expect-dir", sim.folder}));
  ASSERT_TRUE(OpenPort(sim, 115200));
  ASSERT_NO_FATAL_FAILURE(UploadAllParts(sim));
  EXPECT_EQ(Exchange(sim, 115200, "AATE\r", "OK\r\n", AnswerMs), "\r\nOK\r\n");
  EXPECT_EQ(TerminateSim(sim), 1);
  std::string report = ReadReport(sim);
  EXPECT_TRUE(Holds(ReportLine(report, "\"name\": \"UDATAD\""), "\"match\": true"));
  std::string last = ReportLine(report, "\"name\": \"UDATAE\"");
  EXPECT_TRUE(Holds(last, "\"match\": false")) << last;
  EXPECT_EQ(NumberField(last, "first_difference"), 0xD000);
}

// The scripts keep none of the tool's pauses and most play only a piece of the
// conversation, so nearly all of them end with a conversation that is not ok.
struct Scenario {
  const char* name;
  std::vector<std::string> options;
  std::vector<Step> steps;
  std::vector<std::string> neverAnswered;  // texts no answer may hold
  std::string reported;                    // what the report must say of it
  int exitStatus;
};

const std::string Nuls("\0\0\0", 3);

const Scenario Scenarios[] = {
    {"WrongModel", {"--wrong-model"},
     {{38400, "AATE\r", "OK\r\n"}, {38400, "AATI2\r", "OK\r\n"}},
     {"KT90", "PHS"}, "\"answer\": \"wrong model\"", 1},
    {"NoFirstIdentify", {"--no-first-identify"},
     {{38400, "AATI2\r", ""}, {38400, "AATI2\r", "KT90"}},
     {}, "\"answer\": \"none\"", 1},
    {"NoInformationOnce", {"--no-info-once"},
     {{38400, "AATI5\r", ""}, {38400, "AATI5\r", "OK\r\n"}},
     {}, "\"answer\": \"none\"", 1},
    {"NoInformation", {"--no-info"},
     {{38400, "AATI5\r", ""}, {38400, "AATI5\r", ""}, {38400, "AATE\r", "OK\r\n"}},
     {}, "\"answer\": \"none\"", 1},
    {"NoFinalCheck", {"--no-final-check"},
     {{38400, "AAT&F&WI5\r", ""}, {38400, "AATE\r", "OK\r\n"}},
     {}, "\"final_check\": {\"received\": true, \"answered\": false}", 1},
    {"NoAnswer", {"--no-answer"},
     {{38400, "AATE\r", ""}, {38400, "AATI2\r", ""}, {115200, "AAT*VER2\r", ""}},
     {}, "\"answer\": \"none\"", 1},
    {"LoaderActive", {"--loader-active"},
     {{38400, "AATE\r", "Y or N"}, {38400, "AAT*VER2\r", "Y or N"}, {38400, "Y", "Y or S ?"}},
     {}, "\"answer\": \"asked again\"", 0},
    {"SilentLoader", {"--silent-loader"},
     {{115200, "AAT*VER2\r", ""}, {115200, "AATE\r", ""}},
     {}, "\"answer\": \"loader\"", 1},
    {"NulPrompts", {"--nul-prompts"},
     {{115200, "AAT*VER2\r", Nuls + "\r\n"}, {115200, "Y", Nuls + "\r\n"}},
     {}, "\"answer\": \"erased\"", 1},
    {"SkippedPart", {},
     {{115200, "AAT*VER2\r", "Y or N"}, {115200, "Y", "Y or S ?"}, {115200, "S", "Y or S ?"}},
     {}, "\"state\": \"skipped\"", 1},
    {"StrayBytesBeforeACommand", {},
     {{38400, "Y\r", ""}, {38400, "YAATE\r", "OK\r\n"}},
     {}, "\"ignored_bytes\": 3", 1},
    {"UnknownCommand", {},
     {{38400, "AATX\r", "ERROR\r\n"}},
     {}, "\"unknown_commands\": 1", 1},
};

class SimScenario : public SimTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(SimScenario, AnswersAsTheScenarioSays) {
  const Scenario& scenario = GetParam();
  std::vector<std::string> options = {"--fast"};
  options.insert(options.end(), scenario.options.begin(), scenario.options.end());
  ASSERT_TRUE(LaunchSim(sim, options));
  ASSERT_TRUE(OpenPort(sim, 38400));
  PlaySteps(sim, scenario.steps, scenario.neverAnswered);
  EXPECT_EQ(TerminateSim(sim), scenario.exitStatus);
  std::string report = ReadReport(sim);
  EXPECT_TRUE(Holds(report, scenario.reported)) << report;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SimScenario, ::testing::ValuesIn(Scenarios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
