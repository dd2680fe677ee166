#include "adapter.h"

#include <cstring>

#include "conversation_log.h"
#include "replay.h"
#include "session_log.h"

AdapterState Adapter;
PartMemory Flash[PartCount];

namespace {

// A tool that never reads must not make the simulator grow without end: output beyond this
// is dropped and counted. It holds the largest chatter twice over.
constexpr std::size_t MaxOutgoing = std::size_t{2} << 20;

}  // namespace

void StartAdapter(const SimOptions& options, long long unitsPerMs) {
  Adapter = AdapterState{};
  Adapter.unitsPerMs = unitsPerMs;
  Adapter.options = options;
  Log = SessionLog{};
  Talk = ConversationLog{};
  for (PartMemory& part : Flash) ErasePart(part);
  // An adapter left in its loader by an earlier, broken upload: the loader waits for the
  // answer to its erase question and says nothing until a line arrives.
  if (options.loaderActive) Adapter.mode = AdapterMode::Loader;
}

void AdapterReceive(unsigned char byte, unsigned byteSpeed, AdapterTime at) {
  Adapter.now = at;
  HearByte(byte, byteSpeed, at);
  // A replayed adapter answers as the trace shows, not as this one would.
  if (ReplayActive()) {
    ReplayReceive(byte, byteSpeed, at);
    return;
  }
  if (Adapter.mode == AdapterMode::Commands) {
    CommandByte(byte, byteSpeed);
    return;
  }
  if (byteSpeed != Adapter.speed) {
    ++Log.garbageBytes;
    byte = GarbageByte;
  }
  LoaderByte(byte);
}

unsigned AdapterAwaitedSpeed() {
  if (ReplayActive()) return 0;
  if (Adapter.mode != AdapterMode::Commands) return Adapter.speed;
  return Adapter.lineStarted ? Adapter.lineSpeed : 0;
}

bool Emit(const char* bytes, std::size_t count, int gapMs) {
  if (Adapter.options.noAnswer || count == 0) return false;
  if (Adapter.outgoing.size() + count > MaxOutgoing) {
    Log.droppedOutputBytes += static_cast<long>(count);
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    unsigned char value = static_cast<unsigned char>(bytes[i]);
    Adapter.outgoing.push_back({value, Adapter.speed, i == 0 ? 0 : gapMs});
  }
  Adapter.outgoing.back().said = NoteSaid(bytes, count, Adapter.now);
  return true;
}

void EmitText(const char* text) { Emit(text, std::strlen(text), 0); }

// An echo is no utterance of the adapter's: the tool's waits are judged from its answers.
void EmitEcho(unsigned char byte) {
  if (Adapter.options.noAnswer || Adapter.outgoing.size() + 1 > MaxOutgoing) return;
  Adapter.outgoing.push_back({byte, Adapter.speed, 0});
}

void MarkPromptEnd(const char* prompt) {
  if (!Adapter.outgoing.empty()) Adapter.outgoing.back().promptEnd = prompt;
}

void EnterCommands() {
  Adapter.mode = AdapterMode::Commands;
  Adapter.speed = CommandSpeed;
  Adapter.line.clear();
  Adapter.lineStarted = false;
}
