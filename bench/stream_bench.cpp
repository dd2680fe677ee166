// Streaming speed of the engine and serial link: the six images sent into the simulated
// adapter (unpaced) over a pseudo-terminal. Only the time spent sending image lines
// counts; the prompt answers' mandated pauses are left out.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "engine_run.h"
#include "firmware_images.h"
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
  for (int run = 0; run < runs; ++run) {
    SendingSeconds = 0;
    SimProcess sim;
    bool ok = RunEngineUpload(sim, {});
    double rate = static_cast<double>(TotalLength()) / SendingSeconds;
    std::printf("run %d: %zu bytes of image text in %.3f s: %.0f bytes/s = %.1f x the 115200 bps line rate%s\n",
                run + 1, TotalLength(), SendingSeconds, rate, rate / 11520.0,
                ok ? "" : " (run or simulator report NOT ok)");
  }
  return 0;
}
