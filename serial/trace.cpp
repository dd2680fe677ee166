// The trace's rules, the same on every platform: the serial threads only copy bytes into a
// buffer; a thread of the trace's own formats them and writes them through trace_file.h.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "os_thread.h"
#include "trace.h"
#include "trace_file.h"
#include "trace_text.h"

namespace {

enum class EntryKind : std::uint8_t { Sent, Received, Speed, Event };

// What a serial thread leaves for the writer: a header, then `length` raw bytes.
struct EntryHeader {
  long long micros;
  EntryKind kind;
  unsigned speed;
  std::uint32_t length;
};

// The threads that talk to the port (UI, ReaderThread, UploadWorker) only copy raw bytes
// into `pending` under `lock`; the writer thread formats and writes them, so a trace costs
// the upload a copy, never a write to the disk.
struct TraceRecord {
  std::atomic<bool> open{false};
  std::atomic<unsigned> speed{0};
  std::int64_t startNs = 0;
  OsFileHandle file{};
  std::thread writer;
  std::mutex lock;  // guards pending and closing
  std::condition_variable wake;
  std::vector<char> pending;
  bool closing = false;
  // Writer thread only until it has been joined.
  std::string writeError;
};

TraceRecord Trace;

// The writer wakes this often, so the file follows the conversation closely.
constexpr auto WriterPeriod = std::chrono::milliseconds(20);
constexpr const char* Heading =
    "# kt90rx-downloader trace: microseconds since start, then tx (tool to adapter) or rx\n"
    "# (adapter to tool) with the line speed and the bytes, or an event with its text\n";

void FormatEntry(const EntryHeader& header, const char* bytes, std::string& out) {
  char lead[64];
  const char* name = header.kind == EntryKind::Sent ? "tx" : "rx";
  switch (header.kind) {
    case EntryKind::Sent:
    case EntryKind::Received:
      std::snprintf(lead, sizeof lead, "%10lld %s %u ", header.micros, name, header.speed);
      out += lead;
      out += EscapeBytes(bytes, header.length);
      break;
    case EntryKind::Speed:
      std::snprintf(lead, sizeof lead, "%10lld speed %u", header.micros, header.speed);
      out += lead;
      break;
    case EntryKind::Event:
      std::snprintf(lead, sizeof lead, "%10lld ", header.micros);
      out += lead;
      out += EscapeBytes(bytes, header.length, true);
      break;
  }
  out += '\n';
}

std::string FormatEntries(const std::vector<char>& raw) {
  std::string out;
  std::size_t at = 0;
  while (at + sizeof(EntryHeader) <= raw.size()) {
    EntryHeader header;
    std::memcpy(&header, raw.data() + at, sizeof header);
    at += sizeof header;
    FormatEntry(header, raw.data() + at, out);
    at += header.length;
  }
  return out;
}

void WriterLoop() {
  std::vector<char> taken;
  for (bool last = false; !last;) {
    {
      std::unique_lock<std::mutex> hold(Trace.lock);
      Trace.wake.wait_for(hold, WriterPeriod, [] { return Trace.closing; });
      taken.swap(Trace.pending);
      last = Trace.closing;
    }
    if (!taken.empty() && Trace.writeError.empty())
      TraceFileWrite(Trace.file, FormatEntries(taken), Trace.writeError);
    taken.clear();
  }
}

void Append(EntryKind kind, unsigned speed, const void* bytes, std::size_t count) {
  std::lock_guard<std::mutex> hold(Trace.lock);
  long long micros = (OsClockNs() - Trace.startNs) / 1000;
  EntryHeader header{micros, kind, speed, static_cast<std::uint32_t>(count)};
  const char* head = reinterpret_cast<const char*>(&header);
  Trace.pending.insert(Trace.pending.end(), head, head + sizeof header);
  const char* body = static_cast<const char*>(bytes);
  Trace.pending.insert(Trace.pending.end(), body, body + count);
}

}  // namespace

bool TraceOpen(const char* path, std::string& error) {
  if (Trace.open.load()) {
    error = "a trace is already open";
    return false;
  }
  OsFileHandle file{};
  if (!TraceFileCreate(path, file, error)) return false;
  if (!TraceFileWrite(file, Heading, error)) {
    std::string ignored;
    TraceFileClose(file, ignored);
    return false;
  }
  Trace.file = file;
  Trace.startNs = OsClockNs();
  Trace.speed.store(0);
  Trace.closing = false;
  Trace.writeError.clear();
  Trace.writer = std::thread(WriterLoop);
  Trace.open.store(true, std::memory_order_release);
  return true;
}

bool TraceClose(std::string& error) {
  error.clear();
  if (!Trace.open.exchange(false)) return true;
  {
    std::lock_guard<std::mutex> hold(Trace.lock);
    Trace.closing = true;
  }
  Trace.wake.notify_one();
  Trace.writer.join();
  error = Trace.writeError;
  std::string closeError;
  if (!TraceFileClose(Trace.file, closeError) && error.empty()) error = closeError;
  return error.empty();
}

void TraceBytes(bool sent, const void* bytes, std::size_t count) {
  if (!Trace.open.load(std::memory_order_acquire) || count == 0) return;
  Append(sent ? EntryKind::Sent : EntryKind::Received, Trace.speed.load(), bytes, count);
}

void TraceSpeed(unsigned baud) {
  if (!Trace.open.load(std::memory_order_acquire)) return;
  Trace.speed.store(baud);
  Append(EntryKind::Speed, baud, nullptr, 0);
}

void TraceEvent(const char* what, const std::string& text) {
  if (!Trace.open.load(std::memory_order_acquire)) return;
  std::string line = text.empty() ? what : std::string(what) + " " + text;
  Append(EntryKind::Event, 0, line.data(), line.size());
}
