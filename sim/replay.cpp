#include "replay.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "adapter.h"
#include "trace_text.h"

namespace {

// What the tool sent in one trace line: its bytes start at `start` in ReplayRecord::tool.
struct ToolChunk {
  std::size_t start;
  unsigned speed;
  int line;
};

// What the adapter sent in one trace line, and what brought it on: the tool's bytes up to
// `afterToolBytes` when `afterTool`, else the adapter's chunk before it.
struct AdapterChunk {
  std::string bytes;
  unsigned speed;
  std::size_t afterToolBytes;
  bool afterTool;
  long long delayUs;
};

struct ReplayRecord {
  bool active = false;
  std::string tool;
  std::vector<ToolChunk> toolChunks;
  std::vector<AdapterChunk> adapterChunks;
  // The run so far.
  std::size_t matched = 0;
  std::size_t chunk = 0;       // the tool chunk the next byte belongs to
  std::size_t nextAnswer = 0;  // the first adapter chunk not yet queued
  long long lastDue = 0;  // on the adapter's clock
  std::string departure;
};

ReplayRecord Replay;

// While a trace is read: when each side last spoke.
struct ReadState {
  long long toolUs = 0;
  long long adapterUs = -1;
};

void AddAdapterChunk(ReadState& state, long long micros, unsigned speed, std::string bytes) {
  bool afterTool = state.toolUs >= state.adapterUs;
  long long since = afterTool ? state.toolUs : state.adapterUs;
  Replay.adapterChunks.push_back({std::move(bytes), speed, Replay.tool.size(), afterTool,
                                  micros < since ? 0 : micros - since});
  state.adapterUs = micros;
}

// One line of the trace: "MICROS tx|rx SPEED BYTES"; every other line (events, comments)
// says nothing the replay needs.
bool ReadLine(const std::string& line, int number, ReadState& state) {
  if (line.empty() || line[0] == '#') return true;
  std::istringstream fields(line);
  long long micros = 0;
  std::string kind;
  if (!(fields >> micros >> kind)) return false;
  if (kind != "tx" && kind != "rx") return true;
  unsigned speed = 0;
  if (!(fields >> speed) || fields.get() != ' ') return false;
  std::string rest, bytes;
  std::getline(fields, rest);
  if (!UnescapeBytes(rest, bytes) || bytes.empty()) return false;
  if (kind == "rx") {
    AddAdapterChunk(state, micros, speed, std::move(bytes));
    return true;
  }
  Replay.toolChunks.push_back({Replay.tool.size(), speed, number});
  Replay.tool += bytes;
  state.toolUs = micros;
  return true;
}

std::string ByteAndCode(unsigned char byte) {
  char code[8];
  std::snprintf(code, sizeof code, " (0x%02X)", byte);
  char raw = static_cast<char>(byte);
  return EscapeBytes(&raw, 1) + code;
}

// The tool's bytes just before the departure, so that a reader sees where it was.
std::string Context() {
  std::size_t from = Replay.matched > 24 ? Replay.matched - 24 : 0;
  return EscapeBytes(Replay.tool.data() + from, Replay.matched - from);
}

void Depart(const std::string& what) {
  Replay.departure = "the tool departed from the trace at byte " +
                     std::to_string(Replay.matched + 1) + " of what it sent (trace line " +
                     std::to_string(Replay.toolChunks[Replay.chunk].line) + ", after \"" +
                     Context() + "\"): " + what;
}

// A delay of the trace on the adapter's clock, to its nearest unit.
long long OnAdapterClock(long long micros) { return (micros * Adapter.unitsPerMs + 500) / 1000; }

void QueueAnswer(const AdapterChunk& answer, long long now) {
  long long due = (answer.afterTool ? now : Replay.lastDue) + OnAdapterClock(answer.delayUs);
  Replay.lastDue = due;
  unsigned speed = answer.speed != 0 ? answer.speed : CommandSpeed;
  for (std::size_t i = 0; i < answer.bytes.size(); ++i) {
    // Only the first byte waits; the rest follow it as they did on the line.
    Adapter.outgoing.push_back(
        {static_cast<unsigned char>(answer.bytes[i]), speed, 0, i == 0 ? due : 0});
  }
}

void QueueDueAnswers(long long now) {
  while (Replay.nextAnswer < Replay.adapterChunks.size()) {
    const AdapterChunk& answer = Replay.adapterChunks[Replay.nextAnswer];
    if (answer.afterToolBytes > Replay.matched) return;
    QueueAnswer(answer, now);
    ++Replay.nextAnswer;
  }
}

}  // namespace

bool LoadReplayText(const std::string& text, const std::string& name, std::string& error) {
  Replay = ReplayRecord{};
  std::istringstream lines(text);
  std::string line;
  ReadState state;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (ReadLine(line, number, state)) continue;
    error = name + ":" + std::to_string(number) + ": not a line of a kt90rx-downloader trace";
    return false;
  }
  if (Replay.tool.empty() && Replay.adapterChunks.empty()) {
    error = name + ": the trace holds no bytes of the conversation";
    return false;
  }
  Replay.active = true;
  return true;
}

bool LoadReplay(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": the trace cannot be read";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return LoadReplayText(text.str(), path, error);
}

bool ReplayActive() { return Replay.active; }

void ForgetReplay() { Replay = ReplayRecord{}; }

void StartReplay() {
  if (Replay.active) QueueDueAnswers(0);
}

void ReplayReceive(unsigned char byte, unsigned speed, long long now) {
  if (!Replay.departure.empty()) return;
  if (Replay.matched == Replay.tool.size()) {
    Replay.chunk = Replay.toolChunks.empty() ? 0 : Replay.toolChunks.size() - 1;
    Replay.departure = "the tool sent more than the trace shows, from byte " +
                       std::to_string(Replay.matched + 1) + ": " + ByteAndCode(byte);
    return;
  }
  while (Replay.chunk + 1 < Replay.toolChunks.size() &&
         Replay.toolChunks[Replay.chunk + 1].start <= Replay.matched)
    ++Replay.chunk;
  unsigned char expected = static_cast<unsigned char>(Replay.tool[Replay.matched]);
  unsigned expectedSpeed = Replay.toolChunks[Replay.chunk].speed;
  if (byte != expected) {
    Depart("it sent " + ByteAndCode(byte) + ", the trace shows " + ByteAndCode(expected));
    return;
  }
  if (expectedSpeed != 0 && speed != expectedSpeed) {
    Depart("it sent " + ByteAndCode(byte) + " at " + std::to_string(speed) + " bps, the trace at " +
           std::to_string(expectedSpeed) + " bps");
    return;
  }
  ++Replay.matched;
  QueueDueAnswers(now);
}

std::vector<std::string> ReplayProblems() {
  if (!Replay.departure.empty()) return {Replay.departure};
  if (Replay.matched == Replay.tool.size()) return {};
  return {"the tool sent " + std::to_string(Replay.matched) + " of the " +
          std::to_string(Replay.tool.size()) + " bytes the trace shows; the next would have been " +
          ByteAndCode(static_cast<unsigned char>(Replay.tool[Replay.matched]))};
}
