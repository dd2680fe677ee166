// The --json records and the station's phases are made from the run's facts, never from
// the texts shown for them: the "end" reason from the boxes answered, each "status" record's
// step word, the phase the station reads from that word, the progress figures as counted.
// The records are process-wide, as in the program: the cases build on what came before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fact_texts.h"
#include "json_events.h"
#include "json_records.h"
#include "json_text.h"
#include "main_window.h"
#include "station.h"

// The terminal program's main window lives in its main.cpp, which these cases leave out.
void ShowStatus(Step) {}
void ShowMessage(Box) {}
void DisableVersionUp() {}
bool SelectedPortName(std::string&) { return false; }

namespace {

constexpr Step AllSteps[] = {Step::Idle,       Step::CheckingPower, Step::ModelConfirmed,
                             Step::Upgrading,  Step::Erasing,       Step::Uploading,
                             Step::UploadDone, Step::CheckingVersion, Step::Completed};

// The records go where standard output went when they began: here, a file of the test's.
std::FILE* RecordsFile = nullptr;

void BeginRecords() {
  if (RecordsFile != nullptr) return;
  RecordsFile = std::tmpfile();
  ASSERT_NE(RecordsFile, nullptr);
  std::fflush(stdout);
  ASSERT_GE(::dup2(::fileno(RecordsFile), STDOUT_FILENO), 0);
  ASSERT_TRUE(JsonEventsBegin());
}

std::string Records() {
  std::string all;
  char chunk[4096];
  for (ssize_t n; (n = ::pread(::fileno(RecordsFile), chunk, sizeof chunk,
                                static_cast<off_t>(all.size()))) > 0;)
    all.append(chunk, static_cast<std::size_t>(n));
  return all;
}

// The records of `type`, read by the program's own reader, which the station reads with.
std::vector<std::string> RecordsOf(const char* type) {
  std::vector<std::string> found;
  std::istringstream in(Records());
  for (std::string line; std::getline(in, line);)
    if (JsonStringField(line, "type") == type) found.push_back(line);
  return found;
}

std::string Last(const char* type) {
  std::vector<std::string> found = RecordsOf(type);
  return found.empty() ? "" : found.back();
}

std::string Field(const std::string& record, const char* name) {
  return JsonStringField(record, name);
}

struct ReasonCase {
  Box box;
  BoxAnswer answer;
  const char* answerWord;
  const char* reason;  // of a run that ends after it without a cause of its own
};

// In this order: an abort answered stays the reason whatever box comes after it.
const ReasonCase ReasonCases[] = {
    {Box::CheckConnection, BoxAnswer::Ok, "ok", "no-answer"},
    {Box::WrongModel, BoxAnswer::Ok, "ok", "wrong-model"},
    {Box::CheckPower, BoxAnswer::Ok, "ok", "no-answer"},
    {Box::VersionUnconfirmed, BoxAnswer::Ok, "ok", "not-confirmed"},
    {Box::ReaderThreadFailed, BoxAnswer::Ok, "ok", "upload-failed"},
    {Box::TimerFailed, BoxAnswer::Ok, "ok", "upload-failed"},
    {Box::AskAbort, BoxAnswer::No, "no", "upload-failed"},
    {Box::AskAbort, BoxAnswer::Yes, "yes", "aborted"},
    {Box::Aborted, BoxAnswer::Ok, "ok", "aborted"},
};

TEST(RunFacts, TheEndsReasonComesFromTheLastBoxAnsweredAndItsAnswer) {
  ASSERT_NO_FATAL_FAILURE(BeginRecords());
  JsonEndRecord(1, false);
  EXPECT_EQ(Field(Last("end"), "reason"), "not-completed");
  for (const ReasonCase& c : ReasonCases) {
    SCOPED_TRACE(BoxedText(c.box));
    JsonBoxRecord(c.box, c.answer);
    std::string box = Last("box");
    EXPECT_EQ(Field(box, "caption"), BoxCaption(c.box));
    EXPECT_EQ(Field(box, "text"), BoxText(c.box));
    EXPECT_EQ(Field(box, "answer"), c.answerWord);
    JsonEndRecord(1, false);
    EXPECT_EQ(Field(Last("end"), "reason"), c.reason);
  }
  JsonEndRecord(1, false, "line-lost");
  EXPECT_EQ(Field(Last("end"), "reason"), "line-lost");
  EXPECT_TRUE(SchemaProblems(Records()).empty());
}

TEST(RunFacts, EachStatusRecordNamesItsStepBesideItsText) {
  ASSERT_NO_FATAL_FAILURE(BeginRecords());
  std::set<std::string> words;
  for (Step step : AllSteps) {
    JsonStatusRecord(step);
    std::string status = Last("status");
    std::string word = Field(status, "step");
    SCOPED_TRACE(word);
    EXPECT_EQ(Field(status, "text"), StepText(step));
    EXPECT_EQ(word, StepWordOf(step));
    Step named = Step::Idle;
    ASSERT_TRUE(StepOfWord(word, named));
    EXPECT_EQ(named, step);
    words.insert(word);
  }
  EXPECT_EQ(words.size(), std::size(AllSteps));
  EXPECT_TRUE(SchemaProblems(Records()).empty());
}

TEST(RunFacts, TheUploadWindowTellsEachStepOnceAndItsLastCountWhole) {
  ASSERT_NO_FATAL_FAILURE(BeginRecords());
  std::size_t before = RecordsOf("status").size();
  for (Step step : {Step::Erasing, Step::Uploading, Step::Uploading, Step::UploadDone})
    JsonUploadStep(step);
  std::vector<std::string> statuses = RecordsOf("status");
  ASSERT_EQ(statuses.size(), before + 3);
  EXPECT_EQ(Field(statuses[before], "step"), "erasing");
  EXPECT_EQ(Field(statuses[before + 1], "step"), "uploading");
  EXPECT_EQ(Field(statuses[before + 2], "step"), "upload-done");

  JsonUploadProgress(UploadProgress{1000, 5000, 2, 7, 20});
  JsonUploadProgress(UploadProgress{5000, 5000, 7, 7, 100});
  std::string last = Last("progress");
  EXPECT_EQ(JsonNumberField(last, "sent"), 5000);
  EXPECT_EQ(JsonNumberField(last, "total"), 5000);
  EXPECT_EQ(JsonNumberField(last, "part"), 7);
  EXPECT_EQ(JsonNumberField(last, "parts"), 7);
  EXPECT_EQ(JsonNumberField(last, "percent"), 100);
  EXPECT_TRUE(SchemaProblems(Records()).empty());
}

struct PhaseCase {
  Step step;
  const char* phase;
};

const PhaseCase PhaseCases[] = {
    {Step::Idle, ""},
    {Step::CheckingPower, "checking"},
    {Step::ModelConfirmed, "checking"},
    {Step::Upgrading, "loader"},
    {Step::Erasing, "erasing"},
    {Step::Uploading, "uploading"},
    {Step::UploadDone, "uploaded"},
    {Step::CheckingVersion, "final check"},
    {Step::Completed, "completed"},
};

TEST(RunFacts, TheStationsPhaseComesFromTheStepNotTheText) {
  for (const PhaseCase& c : PhaseCases) {
    SCOPED_TRACE(StepWordOf(c.step));
    EXPECT_EQ(StationPhaseOf(StepWordOf(c.step)), c.phase);
    EXPECT_EQ(StationPhaseOf(StepText(c.step)), "");
  }
  EXPECT_EQ(StationPhaseOf(""), "");
}

}  // namespace
