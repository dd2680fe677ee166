// The conversation as it went over the line: what the tool sent, cut into utterances, and
// what the adapter said, with the times the bytes crossed. The rules judge it when the
// run ends. Written and read by the simulator's one thread.
#pragma once

#include <string>
#include <vector>

#include "adapter_clock.h"

// One utterance of the tool: the bytes up to a carriage return (not kept), or up to a
// byte the loader took as its answer (kept), or what was left when the run ended.
struct ToolUtterance {
  std::string text;
  unsigned speed = 0;        // the speed of its first byte
  bool mixedSpeeds = false;  // some byte came at another speed
  bool endedByReturn = false;
  bool takenAsAnswer = false;
  AdapterTime startAt = 0;  // its first byte reached the adapter
  AdapterTime endAt = 0;    // its last byte
  // Its last byte reached the line no earlier than this: a simulator held up finds bytes
  // that came while it was away, so endAt is when it read them, and they may be older.
  AdapterTime endCameAfter = 0;
  int saidBefore = -1;      // the newest adapter utterance wholly sent when its first byte came
};

// One utterance of the adapter: an answer, a prompt, or its chatter.
struct AdapterUtterance {
  std::string opening;       // its first bytes, enough to tell what it is
  AdapterTime queuedAt = 0;  // the adapter produced it
  AdapterTime sentAt = -1;   // its last byte left for the line; -1 never
};

struct ConversationEntry {
  bool byTool;
  int index;  // into tool or adapter
};

struct ConversationLog {
  std::vector<ToolUtterance> tool;
  std::vector<AdapterUtterance> adapter;
  std::vector<ConversationEntry> order;  // both sides, in the order they happened
  std::string heard;                     // the tool's utterance being received
  unsigned heardSpeed = 0;
  bool heardMixed = false;
  AdapterTime heardStartAt = -1;
  AdapterTime lastHeardAt = 0;
  AdapterTime lastCameAfter = 0;
  AdapterTime quietAt = -1;  // the line was last seen empty then; -1: bytes come as heard
  int sentBeforeHeard = -1;
  int newestSent = -1;
  bool overflowed = false;  // more than the log keeps; the rules then say so
};

extern ConversationLog Talk;

// Every byte the tool sent, at the speed it came at.
void HearByte(unsigned char byte, unsigned speed, AdapterTime at);
// Nothing was waiting on the line at `at`: bytes heard after it came after it.
void NoteLineQuiet(AdapterTime at);
// The byte just heard was taken by the loader as its answer: it ends an utterance.
void HeardAnswer();
// The adapter queued an utterance; returns its number, for NoteSaidSent.
int NoteSaid(const char* bytes, std::size_t count, AdapterTime at);
void NoteSaidSent(int said, AdapterTime at);
// The bytes heard since the last utterance become one, unfinished.
void FinishHearing();
