// --json: a run told as JSON Lines on standard output, checked against the documented
// schema, with the human output on standard error and the exit status unchanged. Real
// time: each case runs the program against the simulator on a pseudo-terminal; what is
// judged is the records' order, fields and the exit status, which no load can bend.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>

#include <string>
#include <vector>

#include "case_name.h"
#include "downloader_process.h"
#include "json_records.h"
#include "sim_process.h"
#include "test_paths.h"

namespace {

struct JsonCase {
  const char* name;
  std::vector<std::string> simOptions;  // empty: no simulator, the port cannot be opened
  std::vector<std::string> extra;       // the program's arguments after --json (--check)
  int exitStatus;
  const char* reason;                   // nullptr: completed
  bool adapterTold;                     // an "adapter" record comes
  bool stoppedByCtrlC = false;
};

class DownloaderJson : public testing::TestWithParam<JsonCase> {};

std::string Field(const JsonValue& record, const char* name) {
  auto found = record.fields.find(name);
  return found == record.fields.end() ? "<none>" : found->second.text;
}

// The images in sending order, digested by coreutils rather than by the program's own code.
std::string ImagesDigest() {
  std::string command = "cat";
  for (const char* part : {"9", "A", "B", "C", "D", "E"})
    command += std::string(" '") + test_paths::FirmwareDir + "/UDATA" + part + ".hex'";
  std::FILE* pipe = ::popen((command + " | sha256sum").c_str(), "r");
  if (pipe == nullptr) return "";
  char digest[65] = "";
  int read = std::fscanf(pipe, "%64s", digest);
  ::pclose(pipe);
  return read == 1 ? digest : "";
}

// The progress records climb: parts in order, bytes never going back, the last all sent.
void ExpectProgressClimbs(const std::vector<JsonValue>& progress) {
  double sent = 0, part = 1;
  for (const JsonValue& record : progress) {
    EXPECT_GE(std::stod(Field(record, "sent")), sent);
    EXPECT_GE(std::stod(Field(record, "part")), part);
    sent = std::stod(Field(record, "sent"));
    part = std::stod(Field(record, "part"));
  }
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(Field(progress.back(), "sent"), Field(progress.back(), "total"));
  EXPECT_EQ(Field(progress.back(), "part"), "6");
}

TEST_P(DownloaderJson, TellsTheRunInRecordsOfTheSchema) {
  const JsonCase& c = GetParam();
  SimProcess sim;
  bool simulated = !c.simOptions.empty();
  if (simulated) {
    ASSERT_TRUE(StartSim(sim, c.simOptions));
  }
  DownloaderArguments arguments({"--json"});
  arguments.extra.insert(arguments.extra.end(), c.extra.begin(), c.extra.end());
  arguments.errorsApart = true;
  if (c.stoppedByCtrlC) {
    arguments.signalWhen = "\"type\":\"progress\"";
    arguments.signal = SIGINT;
  }
  DownloaderRun run = RunDownloader(simulated ? sim.slavePath : "/nonexistent/tty", arguments);
  if (simulated) {
    ASSERT_TRUE(StopSim(sim));
  }
  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.errors;
  EXPECT_EQ(SchemaProblems(run.output), std::vector<std::string>{}) << run.output;
  // Standard output holds records alone; the person's lines went to standard error.
  EXPECT_NE(run.errors.find("port: "), std::string::npos) << run.errors;
  std::vector<JsonValue> all = RecordsOfType(run.output, "start");
  ASSERT_EQ(all.size(), 1u) << run.output;
  EXPECT_EQ(run.output.rfind("{\"type\":\"start\"", 0), 0u) << run.output;
  EXPECT_EQ(Field(all[0], "images_sha256"), ImagesDigest());
  std::vector<JsonValue> end = RecordsOfType(run.output, "end");
  ASSERT_EQ(end.size(), 1u) << run.output;
  EXPECT_EQ(run.output.find("\n", run.output.find("\"type\":\"end\"")) + 1, run.output.size());
  EXPECT_EQ(Field(end[0], "exit"), std::to_string(c.exitStatus));
  EXPECT_EQ(Field(end[0], "outcome"), c.reason ? "not completed" : "completed");
  EXPECT_EQ(Field(end[0], "reason"), c.reason ? c.reason : "null");
  EXPECT_EQ(RecordsOfType(run.output, "adapter").size(), c.adapterTold ? 1u : 0u) << run.output;
  bool flashed = c.extra.empty();
  if (c.reason == nullptr && flashed) {
    ExpectProgressClimbs(RecordsOfType(run.output, "progress"));
    EXPECT_EQ(ReportField(sim.report, "ok"), "true") << sim.report;
  }
  if (c.stoppedByCtrlC) {
    std::vector<JsonValue> boxes = RecordsOfType(run.output, "box");
    ASSERT_FALSE(boxes.empty()) << run.output;
    EXPECT_EQ(Field(boxes.front(), "answer"), "yes");
  }
}

const std::vector<std::string> Completing = {"--expect-final-check"};

INSTANTIATE_TEST_SUITE_P(
    Runs, DownloaderJson,
    testing::Values(
        JsonCase{"completed", Completing, {}, 0, nullptr, true},
        JsonCase{"loader already waiting", {"--loader-active", "--expect-final-check"}, {}, 0,
                 nullptr, false},
        JsonCase{"wrong model", {"--wrong-model"}, {}, 1, "wrong-model", true},
        JsonCase{"no answer to AATI5", {"--no-info"}, {}, 1, "no-answer", true},
        JsonCase{"port cannot be opened", {}, {}, 1, "cannot-open", false},
        JsonCase{"ctrl c during the upload", Completing, {}, 1, "aborted", true, true},
        JsonCase{"check", {"--no-final-check"}, {"--check"}, 0, nullptr, true}),
    NamedCase());

// SIGTERM during a paced upload: the end counts the image bytes the adapter received, to
// the line, though the last progress record, at most four a second, may be older.
TEST(DownloaderJsonStopped, TheEndCountsTheImageBytesTheAdapterReceived) {
  SimProcess sim;
  ASSERT_TRUE(StartSim(sim, {}, /*fast=*/false));
  DownloaderArguments arguments({"--json"});
  arguments.errorsApart = true;
  arguments.signalWhen = "\"type\":\"progress\"";
  arguments.signal = SIGTERM;
  DownloaderRun run = RunDownloader(sim.slavePath, arguments);
  ASSERT_TRUE(StopSim(sim));
  EXPECT_EQ(run.exitStatus, 1) << run.errors;
  EXPECT_EQ(SchemaProblems(run.output), std::vector<std::string>{}) << run.output;
  std::vector<JsonValue> end = RecordsOfType(run.output, "end");
  std::vector<JsonValue> progress = RecordsOfType(run.output, "progress");
  ASSERT_EQ(end.size(), 1u) << run.output;
  ASSERT_FALSE(progress.empty()) << run.output;
  EXPECT_EQ(Field(end[0], "reason"), "aborted");
  long sent = std::stol(Field(end[0], "image_bytes"));
  EXPECT_EQ(sent, ReceivedImageBytes(sim.report)) << sim.report;
  EXPECT_GE(sent, std::stol(Field(progress.back(), "sent"))) << run.output;
}

}  // namespace
