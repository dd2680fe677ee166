#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "trace.h"
#include "trace_text.h"

namespace {

using Clock = std::chrono::steady_clock;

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
  Clock::time_point start;
  int fd = -1;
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

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// An existing file is reused only when it is a plain file of ours; O_NOFOLLOW refuses a
// symbolic link in the last place, and the checks refuse a hard link to someone's file.
int OpenExisting(const char* path, std::string& error) {
  int fd = ::open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = SystemError(path);
    return -1;
  }
  struct stat facts;
  if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_uid != ::geteuid() ||
      facts.st_nlink != 1) {
    error = std::string(path) + ": exists and is not a plain file of this user";
  } else if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, 0) != 0) {
    error = SystemError(path);
  } else {
    return fd;
  }
  ::close(fd);
  return -1;
}

int CreateTraceFile(const char* path, std::string& error) {
  int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  if (errno == EEXIST) return OpenExisting(path, error);
  error = SystemError(path);
  return -1;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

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
    if (!taken.empty() && Trace.writeError.empty() && !WriteAll(Trace.fd, FormatEntries(taken)))
      Trace.writeError = SystemError("the trace");
    taken.clear();
  }
}

void Append(EntryKind kind, unsigned speed, const void* bytes, std::size_t count) {
  std::lock_guard<std::mutex> hold(Trace.lock);
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - Trace.start);
  EntryHeader header{micros.count(), kind, speed, static_cast<std::uint32_t>(count)};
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
  int fd = CreateTraceFile(path, error);
  if (fd < 0) return false;
  if (!WriteAll(fd, Heading)) {
    error = SystemError(path);
    ::close(fd);
    return false;
  }
  Trace.fd = fd;
  Trace.start = Clock::now();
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
  if (::close(Trace.fd) != 0 && error.empty()) error = SystemError("the trace");
  Trace.fd = -1;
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
