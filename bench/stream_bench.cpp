// Streaming speed of the engine and serial link: the six images sent into the simulated
// adapter (unpaced) over a pseudo-terminal. Only the time spent sending image lines
// counts; the prompt answers' mandated pauses are left out.
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "adapter_commands.h"
#include "firmware_images.h"
#include "serial_link.h"
#include "sim_process.h"
#include "texts.h"
#include "upload_engine.h"

namespace {

using Clock = std::chrono::steady_clock;
std::mutex Lock;
Clock::time_point ImageStart;
double SendingSeconds = 0;

}  // namespace

void ShowUploadStatus(const char* text) {
  if (std::string(text) != text::Uploading) return;
  std::lock_guard<std::mutex> hold(Lock);
  ImageStart = Clock::now();
}

void ResetPartBar() {
  std::lock_guard<std::mutex> hold(Lock);
  SendingSeconds += std::chrono::duration<double>(Clock::now() - ImageStart).count();
}

void StepPartBar() {}
void StepOverallBar() {}
void ShowByteCounter(const char*) {}

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  std::vector<double> rates;
  for (int run = 0; run < runs; ++run) {
    SimProcess sim;
    if (!StartSim(sim, {})) return 1;
    SerialPort.portName = sim.slavePath;
    OpenPort();
    if (!ConfigureLine(adapter::UploadSpeed) || !StartReader()) return 1;
    SendingSeconds = 0;
    UploadContext.stop = false;
    UploadPhase = PhaseStart;
    StartUploadWorker();
    while (UploadPhase.load() != PhaseCompleted)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    UploadContext.stop = true;
    WaitForUploadWorker();
    StopReader();
    StopSim(sim);
    bool ok = ReportField(sim.report, "ok") == "true";
    double rate = static_cast<double>(TotalLength()) / SendingSeconds;
    rates.push_back(rate);
    std::printf("run %d: %zu bytes of image text in %.3f s: %.0f bytes/s = %.1f x the 115200 bps line rate%s\n",
                run + 1, TotalLength(), SendingSeconds, rate, rate / 11520.0,
                ok ? "" : " (simulator report NOT ok)");
  }
  return 0;
}
