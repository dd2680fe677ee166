// The JSON report written when the run ends, and the verdict it carries.
#pragma once

#include <string>
#include <vector>

struct RunSummary {
  std::string slavePath;
  const char* endedBy;
  long long durationMs;
};

// Why the run is not ok: what the tool sent malformed, and parts unlike the expected images.
std::vector<std::string> RunProblems();

bool WriteSimReport(const std::string& file, const RunSummary& summary, std::string& error);
