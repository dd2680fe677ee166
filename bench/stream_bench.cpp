// Streaming speed of the engine and serial link: the six images sent into the simulated
// adapter (unpaced) over a pseudo-terminal. Only the time spent sending image lines
// counts; the prompt answers' mandated pauses are left out. With a trace file named, every
// run writes the conversation's trace to it, as kt90rx-downloader --trace does.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "engine_run.h"
#include "firmware_images.h"
#include "trace.h"
#include "upload_engine.h"

namespace {

using Clock = std::chrono::steady_clock;
std::mutex Lock;
Clock::time_point ImageStart;
double SendingSeconds = 0;

}  // namespace

void ShowUploadStatus(Step step) {
  if (step != Step::Uploading) return;
  std::lock_guard<std::mutex> hold(Lock);
  ImageStart = Clock::now();
}

void ResetPartBar() {
  std::lock_guard<std::mutex> hold(Lock);
  SendingSeconds += std::chrono::duration<double>(Clock::now() - ImageStart).count();
}

void StepPartBar() {}
void StepOverallBar() {}
void ShowByteCounter(const UploadProgress&) {}

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  const char* tracePath = argc > 2 ? argv[2] : nullptr;
  for (int run = 0; run < runs; ++run) {
    SendingSeconds = 0;
    std::string error;
    if (tracePath != nullptr && !TraceOpen(tracePath, error)) {
      std::fprintf(stderr, "stream_bench: %s\n", error.c_str());
      return 1;
    }
    SimProcess sim;
    bool ok = RunEngineUpload(sim, {});
    ok = TraceClose(error) && ok;
    double rate = static_cast<double>(TotalLength()) / SendingSeconds;
    std::printf("run %d%s: %zu bytes of image text in %.3f s: %.0f bytes/s = %.1f x the 115200 bps line rate%s\n",
                run + 1, tracePath ? " (trace on)" : "", TotalLength(), SendingSeconds, rate,
                rate / 11520.0, ok ? "" : " (run, trace or simulator report NOT ok)");
  }
  return 0;
}
