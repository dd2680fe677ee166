// The upload engine against the simulated adapter over a pseudo-terminal. The display
// operations are recorded on the worker's own thread.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "adapter_commands.h"
#include "firmware_images.h"
#include "firmware_table_posix.h"
#include "serial_link.h"
#include "sim_process.h"
#include "texts.h"
#include "upload_engine.h"

namespace {

// Runs the engine's worker, the serial port and its reader against a simulator process, then
// checks both what the engine displayed and what the simulator reports. `Run` brings these up in
// order. The worker then calls the display functions at the end of the file, which add to
// `Display` under its lock. The tests follow progress by polling `UploadPhase`. They read
// `Display` without the lock, so the worker must have ended first, through `Finish` or
// `WaitForUploadWorker`.
struct Recorded {
  std::mutex lock;
  std::vector<std::string> statuses;
  // One entry per `ResetPartBar` call. The overall count is not zeroed between images, so these
  // are running totals.
  std::vector<int> overallAtReset;  // overall steps given when each image ended
  std::vector<int> partStepsPerImage;
  int partSteps = 0;
  int overallSteps = 0;
  std::string lastCounter;
} Display;

void ResetDisplay() {
  std::lock_guard<std::mutex> hold(Display.lock);
  Display.statuses.clear();
  Display.overallAtReset.clear();
  Display.partStepsPerImage.clear();
  Display.partSteps = Display.overallSteps = 0;
  Display.lastCounter.clear();
}

// Looks every 5 ms for an exact match, so a phase that comes and goes between two looks is missed.
// Wait for phases the engine stays in. False means the time ran out.
bool WaitForPhase(int phase, int seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (UploadPhase.load() != phase) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Everything but the adapter check the engine does not make must be as the adapter expects.
void ExpectFaithfulUpload(const std::string& report, const std::string& what) {
  EXPECT_TRUE(OnlyTheCheckWasSkipped(report)) << what << "\n" << report;
  EXPECT_EQ(ReportCount(report, "\"match\": true"), 6) << what << "\n" << report;
}

// The port starts at the speed the engine talks at. Closing the port puts back the
// settings it had, and the simulator reads the terminal's speed as it takes bytes: lines
// it has yet to take when the engine's port closes would otherwise count as sent at the
// speed put back.
bool StartAt(const std::string& slave, unsigned speed) {
  int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  termios settings;
  // The chain stops at the first failure, so `settings` is not used unless `tcgetattr` filled it.
  // Reading before writing keeps the terminal's other settings as they were.
  bool set = fd >= 0 && ::tcgetattr(fd, &settings) == 0 &&
             ::cfsetspeed(&settings, speed == adapter::UploadSpeed ? B115200 : B38400) == 0 &&
             ::tcsetattr(fd, TCSANOW, &settings) == 0;
  if (fd >= 0) ::close(fd);
  return set;
}

class EngineAgainstSim : public ::testing::Test {
 protected:
  // The order matters: the simulator supplies the port's name, the terminal's speed is set before
  // `OpenPort` can note the settings to put back, and the worker starts last, once line and reader
  // are ready.
  void Run(const std::vector<std::string>& options, unsigned speed = adapter::UploadSpeed) {
    ResetDisplay();
    ASSERT_TRUE(StartSim(sim, options));
    ASSERT_TRUE(StartAt(sim.slavePath, speed));
    ClearQueue();
    SerialPort.portName = sim.slavePath;
    OpenPort();
    ASSERT_TRUE(ConfigureLine(speed));
    ASSERT_TRUE(StartReader());
    // `Finish` leaves the stop flag set and an earlier upload leaves its last phase behind.
    // Without these two lines a second `Run` would start a worker already told to stop, and
    // `WaitForPhase` could succeed on the old phase.
    UploadContext.stop = false;
    UploadPhase = PhaseStart;
    ASSERT_TRUE(StartUploadWorker());
  }
  // The flag goes first, since a worker waiting on a silent loader ends by nothing else. The
  // worker is waited for before the reader and port it uses are taken away. The tests read the
  // simulator's report after this.
  void Finish() {
    UploadContext.stop = true;
    WaitForUploadWorker();
    StopReader();
    ClosePort();
    ASSERT_TRUE(StopSim(sim));
  }
  // Covers tests that return early or leave the port open, and does nothing when the test has
  // already called `Finish`.
  void TearDown() override {
    if (UploadWorkerActive.load() || SerialPort.PortOpen) Finish();
  }
  SimProcess sim;
};

TEST_F(EngineAgainstSim, UploadsAllSixImagesWithExactProgress) {
  Run({});
  ASSERT_TRUE(WaitForPhase(PhaseCompleted, 120)) << "phase " << UploadPhase.load();
  Finish();
  ExpectFaithfulUpload(sim.report, "plain loader");
  // Running totals: the six images add 30, 31, 31, 5, 0 and 3 steps, 100 in all. The fifth is too
  // small to move the overall bar.
  EXPECT_EQ(Display.overallAtReset, (std::vector<int>{30, 61, 92, 97, 97, 100}));
  ASSERT_EQ(Display.partStepsPerImage.size(), 6u);
  EXPECT_EQ(Display.partStepsPerImage[4], 1) << "the one-line fifth image steps once";
  for (int k : {0, 1, 2, 3, 5}) EXPECT_EQ(Display.partStepsPerImage[k], 100) << k;
  char last[100];
  std::snprintf(last, sizeof last, text::ByteCounterFormat, 595619, 595619, 100);
  EXPECT_EQ(Display.lastCounter, last);
  ASSERT_FALSE(Display.statuses.empty());
  EXPECT_EQ(Display.statuses.front(), text::Erasing);
  EXPECT_EQ(Display.statuses.back(), text::UploadDone);
}

TEST_F(EngineAgainstSim, LoaderQuirksDoNotStopTheUpload) {
  const std::vector<std::vector<std::string>> quirks = {
      {"--nul-prompts"}, {"--split-prompts", "2"}, {"--chatter", "1500"}};
  for (const auto& quirk : quirks) {
    Run(quirk);
    // EXPECT rather than ASSERT, so that after a failure `Finish` still runs and the next quirk
    // starts with the port closed.
    EXPECT_TRUE(WaitForPhase(PhaseCompleted, 180)) << quirk[0] << " phase " << UploadPhase.load();
    Finish();
    ExpectFaithfulUpload(sim.report, quirk[0]);
  }
}

TEST_F(EngineAgainstSim, SilentLoaderKeepsTheEngineWaitingUntilStopped) {
  Run({"--silent-loader"});
  ASSERT_TRUE(WaitForPhase(PhaseAwaitEraseConfirm, 10));
  // Two seconds without an answer show that the engine neither moves on nor gives up within that
  // time.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(UploadPhase.load(), PhaseAwaitEraseConfirm);
  EXPECT_TRUE(UploadWorkerActive.load());
  // The flag alone must end the wait. `TearDown` closes the port and stops the simulator
  // afterwards.
  UploadContext.stop = true;
  WaitForUploadWorker();
  EXPECT_FALSE(UploadWorkerActive.load());
}

TEST_F(EngineAgainstSim, MissingImageEndsTheEngine) {
  // A copy, so that blanking the third entry leaves the embedded table untouched.
  std::vector<FirmwareEntry> entries(FirmwareInUse->entries,
                                     FirmwareInUse->entries + FirmwareInUse->count);
  entries[2].text = nullptr;
  FirmwareTable withoutThird{entries.data(), entries.size()};
  const FirmwareTable* embedded = FirmwareInUse;
  FirmwareInUse = &withoutThird;
  Run({});
  // Kept for later instead of asserted here: an ASSERT would leave the test with `FirmwareInUse`
  // pointing at a local table. The worker must also have ended before the pointer is put back, as
  // it may still be reading that table.
  bool missing = WaitForPhase(PhaseImageMissing, 60);
  WaitForUploadWorker();
  FirmwareInUse = embedded;
  ASSERT_TRUE(missing) << "phase " << UploadPhase.load();
  EXPECT_FALSE(UploadWorkerActive.load()) << "the thread ended by itself";
  EXPECT_EQ(Display.overallAtReset.size(), 2u) << "two images went out first";
}

}  // namespace

void ShowUploadStatus(const char* text) {
  std::lock_guard<std::mutex> hold(Display.lock);
  Display.statuses.push_back(text);
}

void StepPartBar() {
  std::lock_guard<std::mutex> hold(Display.lock);
  ++Display.partSteps;
}

// Called as an image ends: both counts are recorded before the part count goes back to zero for
// the next image.
void ResetPartBar() {
  std::lock_guard<std::mutex> hold(Display.lock);
  Display.overallAtReset.push_back(Display.overallSteps);
  Display.partStepsPerImage.push_back(Display.partSteps);
  Display.partSteps = 0;
}

void StepOverallBar() {
  std::lock_guard<std::mutex> hold(Display.lock);
  ++Display.overallSteps;
}

void ShowByteCounter(const char* text) {
  std::lock_guard<std::mutex> hold(Display.lock);
  Display.lastCounter = text;
}
