// What the adapter saw during the run, for the report. Written and read by the
// simulator's one thread.
#pragma once

#include <string>
#include <vector>

#include "adapter_clock.h"
#include "part_memory.h"

struct CommandEntry {
  AdapterTime at;
  unsigned speed;
  const char* mode;  // "at", "erase" or "select": what the adapter was waiting for
  std::string text;
  const char* answer;
};

// How long the tool took to answer a loader prompt: from the prompt's last byte leaving
// the simulator to the tool's next byte reaching it.
struct PromptAnswer {
  const char* prompt;
  long long micros;
};

struct PartLog {
  const char* state = "not reached";
  long lines = 0;
  long lineBytes = 0;  // the bytes of its lines as received, carriage returns included
  long dataRecords = 0;
  long dataBytes = 0;
  long checksumErrors = 0;
  long malformed = 0;
  long outOfRange = 0;
};

struct SessionLog {
  std::vector<CommandEntry> commands;
  long commandsNotListed = 0;
  std::string stray;  // bytes outside any command, not yet listed
  long garbageBytes = 0;
  long ignoredBytes = 0;
  long unknownCommands = 0;
  long garbledOutputBytes = 0;
  long droppedOutputBytes = 0;
  long imageLines = 0;
  // The most bytes the tool had written that the line had not yet delivered (paced runs):
  // what a tool keeps queued ahead of the wire.
  long receiveBacklogMax = 0;
  int loaderEntries = 0;
  int erasures = 0;
  bool finalCheckReceived = false;
  bool finalCheckAnswered = false;
  PartLog parts[PartCount];
  std::vector<PromptAnswer> promptAnswers;
};

extern SessionLog Log;

void NoteCommand(const char* mode, const std::string& text, unsigned speed, const char* answer);
void NoteStray(unsigned char byte);
// Lists the stray bytes gathered so far as one entry, if there are any.
void FlushStray(const char* mode, unsigned speed, const char* answer);
