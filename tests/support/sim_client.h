// A scripted stand-in for the tool: runs kt90rx-sim as its own process and talks to it
// through the slave side of its pseudo-terminal, raw bytes at a chosen line speed.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct SimRun {
  pid_t pid = -1;
  int port = -1;         // the slave side, opened as the tool opens its port
  std::string folder;    // scratch: the report, expected images
  std::string slavePath;
};

bool MakeScratchFolder(SimRun& sim);
// Starts the simulator (SpawnSim) with the options plus a report in the scratch folder.
bool LaunchSim(SimRun& sim, const std::vector<std::string>& options);
// Ends whatever is still running or open, and removes the scratch folder.
void CleanUpSim(SimRun& sim);

bool OpenPort(SimRun& sim, unsigned speed);
void ClosePort(SimRun& sim);
bool SetPortSpeed(SimRun& sim, unsigned speed);
bool SendText(SimRun& sim, const std::string& bytes);
// Collects what arrives until `count` bytes are in or ms have passed.
std::string ReceiveCount(SimRun& sim, std::size_t count, int ms);
// Collects what arrives until `wanted` is among it (never, when it is empty) or ms have passed.
std::string ReceiveUntil(SimRun& sim, const std::string& wanted, int ms);
// Sets the speed, sends, and collects the answer as ReceiveUntil does.
std::string Exchange(SimRun& sim, unsigned speed, const std::string& send,
                     const std::string& wanted, int ms);

// Ends the simulator with SIGTERM; its exit status, or -1 when it did not exit by itself.
int TerminateSim(SimRun& sim);
// Waits for the simulator to exit on its own; its exit status, -1 on a time-out.
int AwaitSimExit(SimRun& sim, int ms);

std::string ReadReport(const SimRun& sim);
// The report's line holding `needle`: each command and each part has a line of its own.
std::string ReportLine(const std::string& report, const std::string& needle);
// The number after "key": in text, -1 when there is none.
long NumberField(const std::string& text, const std::string& key);

// An Intel HEX data record with its checksum, without a line end.
std::string DataRecord(std::uint16_t address, const std::vector<std::uint8_t>& data);
inline const std::string EndRecord = ":00000001FF";

// One line of a script: at this speed send this, and expect an answer holding `wanted`
// (no answer at all when it is empty).
struct Step {
  unsigned speed;
  std::string send;
  std::string wanted;
};

// Plays the steps in order, expecting each answer and no answer holding any of `neverAnswered`.
void PlaySteps(SimRun& sim, const std::vector<Step>& steps,
               const std::vector<std::string>& neverAnswered);

bool Holds(const std::string& text, const std::string& part);

// Every case gets a scratch folder, and leaves no simulator running behind it.
class SimTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(MakeScratchFolder(sim)); }
  void TearDown() override { CleanUpSim(sim); }
  SimRun sim;
};

// How long a case waits for an answer that must come: a bound no load reaches, as the
// cases judge what comes, not how soon. Each wait ends as the answer is in; only a missing
// answer costs this much.
constexpr int AnswerMs = 60000;
// How long a case listens to be sure nothing comes: the fast simulator answers in far less.
constexpr int SilenceMs = 500;
