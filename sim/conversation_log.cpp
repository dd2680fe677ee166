/*
 * Gathers the tool's bytes into utterances and files them with the adapter's in one order, all in
 * the shared `Talk`. The first byte opens an utterance; a carriage return, an answer taken by the
 * loader or the end of the run closes it. An adapter utterance gets its number when queued, and
 * its sending time later under that number.
 */
#include "conversation_log.h"

#include <algorithm>

ConversationLog Talk;

namespace {

constexpr unsigned char CarriageReturn = '\r';
// A tool gone wild must not grow the log without end. The real images have some 14000
// lines; this keeps many runs of them.
constexpr std::size_t MaxEntries = 1'000'000;
constexpr std::size_t MaxUtteranceText = 600;
constexpr std::size_t OpeningLength = 64;

bool Room() {
  if (Talk.order.size() < MaxEntries) return true;
  Talk.overflowed = true;
  return false;
}

void EndUtterance(bool byReturn, bool answer, AdapterTime at) {
  // With nothing open, closing again files no empty utterance.
  if (Talk.heardStartAt < 0) return;
  if (Room()) {
    Talk.tool.push_back({Talk.heard, Talk.heardSpeed, Talk.heardMixed, byReturn, answer,
                         Talk.heardStartAt, at, Talk.lastCameAfter, Talk.sentBeforeHeard});
    Talk.order.push_back({true, static_cast<int>(Talk.tool.size() - 1)});
  }
  Talk.heard.clear();
  Talk.heardStartAt = -1;
  Talk.heardMixed = false;
}

}  // namespace

void HearByte(unsigned char byte, unsigned speed, AdapterTime at) {
  if (Talk.heardStartAt < 0) {
    Talk.heardStartAt = at;
    Talk.heardSpeed = speed;
    // Fixed at the first byte: a prompt that finishes leaving later was not seen by the tool when
    // it began.
    Talk.sentBeforeHeard = Talk.newestSent;
  }
  if (speed != Talk.heardSpeed) Talk.heardMixed = true;
  Talk.lastHeardAt = at;
  // Line empty at 40, byte read at 55: it came no earlier than 40.
  Talk.lastCameAfter = Talk.quietAt >= 0 ? std::min(Talk.quietAt, at) : at;
  if (byte == CarriageReturn) {
    EndUtterance(true, false, at);
    return;
  }
  if (Talk.heard.size() < MaxUtteranceText) Talk.heard.push_back(static_cast<char>(byte));
}

void NoteLineQuiet(AdapterTime at) { Talk.quietAt = at; }

void HeardAnswer() { EndUtterance(false, true, Talk.lastHeardAt); }

int NoteSaid(const char* bytes, std::size_t count, AdapterTime at) {
  if (!Room()) return -1;
  Talk.adapter.push_back({std::string(bytes, std::min(count, OpeningLength)), at, -1});
  int said = static_cast<int>(Talk.adapter.size() - 1);
  Talk.order.push_back({false, said});
  return said;
}

void NoteSaidSent(int said, AdapterTime at) {
  // NoteSaid gives -1 for an utterance the full log dropped.
  if (said < 0 || said >= static_cast<int>(Talk.adapter.size())) return;
  Talk.adapter[said].sentAt = at;
  Talk.newestSent = said;
}

void FinishHearing() { EndUtterance(false, false, Talk.lastHeardAt); }
