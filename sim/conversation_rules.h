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
  AdapterTime measured;
  AdapterTime least;
  AdapterTime most;  // -1: no upper bound (the tool waited out an answer that never came)
};

struct ConversationVerdict {
  std::vector<std::string> problems;
  std::vector<PauseMeasure> pauses;
  std::vector<int> outsideImages;  // the tool's utterances that are not image lines
  AdapterTime lastImageLineAt = -1;
};

struct ConversationExpectations {
  bool finalCheck = false;
  // Each part's lines as the tool is to send them; null when the images are not known.
  const std::vector<std::string>* images = nullptr;
  // The log's times are microseconds (the tests' virtual clock), not milliseconds.
  bool microseconds = false;
  // Exact judging, for a run on the tests' virtual clock, where nothing but the code sets
  // a wait (microseconds only): no pause may be short by any amount, nor
  // longer than the wire's latency; message boxes are answered at once, so a retry after
  // a time-out is bounded too; and the waits the adapter cannot see begin (the first
  // probe's, the final check's) are measured from the moments given here.
  bool exact = false;
  AdapterTime portOpenedAt = -1;    // when the port was opened; -1 unknown
  AdapterTime windowClosedAt = -1;  // when the upload window closed
};

ConversationVerdict JudgeConversation(const ConversationLog& talk,
                                      const ConversationExpectations& expect);
