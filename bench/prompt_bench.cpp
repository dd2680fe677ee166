// Prompt latency: how long the engine takes to answer the loader's prompts, as the
// simulator sees it, from a prompt's last byte leaving it to the tool's next byte reaching
// it, over as many whole uploads as it takes to gather the prompts asked for.
// The simulated loader holds each prompt back a little longer than the engine's 1000 ms
// pause after an answer, so every prompt arrives while the engine waits for it, as from a
// real loader busy erasing or programming. The erase and select questions are answered at
// once; the upload request is answered by the first image line after the mandated 1000 ms
// pause, so its figure is given beyond that pause.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine_run.h"
#include "latency_figures.h"
#include "upload_engine.h"

void ShowUploadStatus(Step) {}
void ResetPartBar() {}
void StepPartBar() {}
void StepOverallBar() {}
void ShowByteCounter(const UploadProgress&) {}

namespace {

constexpr long long MandatedPauseMicros = 1'000'000;
const std::vector<std::string> BusyLoader = {"--prompt-delay", "1100"};

// The answers the engine gives at once, and the upload requests' time beyond the pause.
struct Samples {
  std::vector<long long> atOnce;
  std::vector<long long> upload;
};

// Reads the report's "prompt_answers" entries: {"prompt": "select", "us": 123}.
void TakeSamples(const std::string& report, Samples& samples) {
  const std::string key = "{\"prompt\": \"";
  for (std::size_t at = report.find(key); at != std::string::npos; at = report.find(key, at + 1)) {
    std::size_t nameEnd = report.find('"', at + key.size());
    std::size_t value = report.find("\"us\": ", nameEnd);
    if (nameEnd == std::string::npos || value == std::string::npos) return;
    std::string prompt = report.substr(at + key.size(), nameEnd - at - key.size());
    long long micros = std::atoll(report.c_str() + value + 6);
    if (prompt == "upload") {
      samples.upload.push_back(micros - MandatedPauseMicros);
    } else {
      samples.atOnce.push_back(micros);
    }
  }
}

void PrintFigures(const char* what, const std::vector<long long>& values) {
  if (values.empty()) return;
  std::printf("%-28s %5zu prompts: %s\n", what, values.size(), LatencyFigures(values).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t wanted = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
  Samples samples;
  int runs = 0;
  while (samples.atOnce.size() + samples.upload.size() < wanted) {
    SimProcess sim;
    if (!RunEngineUpload(sim, BusyLoader)) {
      std::fprintf(stderr, "run %d failed:\n%s\n", runs + 1, sim.report.c_str());
      return 1;
    }
    ++runs;
    TakeSamples(sim.report, samples);
  }
  std::printf("%d uploads into kt90rx-sim --fast\n", runs);
  PrintFigures("erase and select questions", samples.atOnce);
  PrintFigures("upload request (beyond 1 s)", samples.upload);
  std::vector<long long> all = samples.atOnce;
  all.insert(all.end(), samples.upload.begin(), samples.upload.end());
  PrintFigures("all prompts", all);
  return 0;
}
