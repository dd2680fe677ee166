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
// The conversation judged as the simulator's options say.
ConversationVerdict JudgeThisRun();
// Why the run is not ok: what the tool sent malformed, parts unlike the expected images,
// and the problems of `verdict`, the conversation's.
std::vector<std::string> RunProblems(const ConversationVerdict& verdict);

// The report of a run whose conversation came to `verdict`.
bool WriteSimReport(const std::string& file, const RunSummary& summary,
                    const ConversationVerdict& verdict, std::string& error);
