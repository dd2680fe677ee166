// The emulated adapter: its AT interpreter and its flash loader, fed one received byte at
// a time; what it answers waits in `outgoing` for the line. Everything here is read and
// written by the simulator's one thread only.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "adapter_clock.h"
#include "line_speeds.h"
#include "part_memory.h"
#include "sim_options.h"

// What a byte sent at a speed the receiver is not at turns into. A real UART delivers some
// value with a framing error; this one can never be part of a command, an answer or a record.
constexpr unsigned char GarbageByte = 0xFF;

enum class AdapterMode { Commands, Loader };
enum class LoaderStep { AskErase, AskSelect, Receive };

struct OutByte {
  unsigned char value;
  unsigned speed;  // the adapter's speed when it produced the byte
  int gapMs;       // pause before the byte goes out (split prompts)
  AdapterTime dueAt = 0;  // not before this time of the adapter's clock (busy loader)
  const char* promptEnd = nullptr;  // on a loader prompt's last byte: which prompt
  int said = -1;  // on an utterance's last byte: its number in the conversation log
};

struct AdapterState {
  SimOptions options;
  AdapterMode mode = AdapterMode::Commands;
  unsigned speed = CommandSpeed;
  AdapterTime now = 0;  // time of the byte being handled, for the log
  // The clock's units in a millisecond: 1 on a pseudo-terminal; the tests' virtual world
  // keeps microseconds, so that its judge can be exact.
  long long unitsPerMs = 1;

  // AT interpreter: the line being received, kept from its "AAT" on.
  std::string line;
  bool lineStarted = false;
  unsigned lineSpeed = CommandSpeed;
  int identifyCount = 0;
  int informationCount = 0;

  // Flash loader.
  LoaderStep step = LoaderStep::AskErase;
  int part = 0;
  std::string record;
  bool recordOverlong = false;
  bool chatterSent = false;

  bool hangupDue = false;
  std::deque<OutByte> outgoing;
};

extern AdapterState Adapter;
extern PartMemory Flash[PartCount];

void StartAdapter(const SimOptions& options, long long unitsPerMs = 1);
void AdapterReceive(unsigned char byte, unsigned byteSpeed, AdapterTime at);
// The speed the adapter takes its next byte at: its loader's, or that of a command line
// begun; 0 where any command speed will do (a line's first byte) or a replay answers.
unsigned AdapterAwaitedSpeed();

// Queues bytes for the line at the adapter's current speed; false when nothing was queued.
bool Emit(const char* bytes, std::size_t count, int gapMs);
void EmitText(const char* text);
void EmitEcho(unsigned char byte);
// Marks the last byte queued as the end of the loader prompt named.
void MarkPromptEnd(const char* prompt);

// Back to the AT interpreter at the command speed, as the adapter restarts after its loader.
void EnterCommands();

// The AT interpreter (at_interpreter.cpp).
void CommandByte(unsigned char byte, unsigned byteSpeed);

// The flash loader (flash_loader.cpp): it runs at the speed it was entered at.
void EnterLoader(unsigned speed);
void LoaderByte(unsigned char byte);
