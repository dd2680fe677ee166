// The JSON report written when the run ends, and the verdict it carries.
#pragma once

#include <string>
#include <vector>

#include "conversation_rules.h"

struct RunSummary {
  std::string slavePath;
  const char* endedBy;
  long long durationMs;
};

// What the simulator's options and images expect of the conversation.
ConversationExpectations ThisRunsExpectations();
// Why the run is not ok: what the tool sent malformed, parts unlike the expected images,
// and what the conversation's rules find; judged as the simulator's options say, or as
// `expect` says.
std::vector<std::string> RunProblems();
std::vector<std::string> RunProblems(const ConversationExpectations& expect);

bool WriteSimReport(const std::string& file, const RunSummary& summary, std::string& error);
