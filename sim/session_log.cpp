#include "session_log.h"

#include "adapter.h"

SessionLog Log;

namespace {

// A tool gone wild must not grow the report without end; the counts stay exact.
constexpr std::size_t MaxListed = 20000;
constexpr std::size_t MaxStrayText = 64;

}  // namespace

void NoteCommand(const char* mode, const std::string& text, unsigned speed, const char* answer) {
  if (Log.commands.size() >= MaxListed) {
    ++Log.commandsNotListed;
    return;
  }
  Log.commands.push_back({Adapter.now, speed, mode, text, answer});
}

void NoteStray(unsigned char byte) {
  ++Log.ignoredBytes;
  if (Log.stray.size() < MaxStrayText) Log.stray.push_back(static_cast<char>(byte));
}

void FlushStray(const char* mode, unsigned speed, const char* answer) {
  if (Log.stray.empty()) return;
  NoteCommand(mode, Log.stray, speed, answer);
  Log.stray.clear();
}
