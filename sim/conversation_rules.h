// What the adapter expects of the whole conversation, not only of its memory: the order of
// commands and answers, their speeds, the tool's pauses, how lines end, what happens once.
#pragma once

#include <string>
#include <vector>

#include "conversation_log.h"
#include "part_memory.h"

// A pause of the tool, measured between two of its own utterances; the bounds follow from
// the pauses it owes and from when the adapter's awaited words left.
struct PauseMeasure {
  std::string name;
  long long ms;
  long long least;
  long long most;  // -1: no upper bound (the tool waited out an answer that never came)
};

struct ConversationVerdict {
  std::vector<std::string> problems;
  std::vector<PauseMeasure> pauses;
  std::vector<int> outsideImages;  // the tool's utterances that are not image lines
  long long lastImageLineMs = -1;
};

struct ConversationExpectations {
  bool finalCheck = false;
  // Each part's lines as the tool is to send them; null when the images are not known.
  const std::vector<std::string>* images = nullptr;
};

ConversationVerdict JudgeConversation(const ConversationLog& talk,
                                      const ConversationExpectations& expect);
