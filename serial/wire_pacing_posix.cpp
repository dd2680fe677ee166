#include "wire_pacing.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "os_thread.h"

namespace {

// A line may go to the driver this long before the one ahead of it has left, so that the
// wire does not fall idle while the writer wakes up: a wake-up costs tens of microseconds.
constexpr long long HandOverLeadNs = 2'000'000;
// What a stop may still wait for beyond the wire clock, as lines of the longest kind.
constexpr long long DrainSlackLines = 4;
constexpr long long LongestLineBytes = 44;
// A driver whose queue does not move (flow control held) is looked at again this often;
// the writer goes on after one such wait, so that a stop is still seen.
constexpr long long StalledQueueWaitNs = 100'000'000;

struct WireRecord {
  std::mutex lock;
  int fd = -1;
  unsigned bps = 0;  // 0: not paced
  long long freeAtNs = 0;  // when what was handed over will have left the wire
};

WireRecord Wire;

long long NowNs() { return OsClockNs(); }

void SleepUntil(long long ns) { OsSleepUntilNs(ns); }

// Ten bits a byte: start bit, eight data bits, stop bit.
long long WireNs(long long bytes, unsigned bps) { return bytes * 10'000'000'000LL / bps; }

bool PacingWanted() {
  const char* setting = std::getenv("KT90_WIRE_PACING");
  return setting == nullptr || std::strcmp(setting, "off") != 0;
}

// The pacing of `fd`, or false when it is not paced.
bool Paced(int fd, unsigned& bps, long long& freeAtNs) {
  std::lock_guard<std::mutex> hold(Wire.lock);
  if (Wire.fd != fd || Wire.bps == 0) return false;
  bps = Wire.bps;
  freeAtNs = Wire.freeAtNs;
  return true;
}

// Bytes the driver itself says it holds; -1 where it does not say.
int DriverQueued(int fd) {
  int queued = 0;
  return ::ioctl(fd, TIOCOUTQ, &queued) == 0 ? queued : -1;
}

// Waits while the driver holds more than `allowed` bytes, until `deadlineNs`.
bool AwaitDriverQueue(int fd, unsigned bps, int allowed, long long deadlineNs) {
  for (;;) {
    int queued = DriverQueued(fd);
    if (queued <= allowed) return true;
    long long now = NowNs();
    if (now >= deadlineNs) return false;
    SleepUntil(std::min(deadlineNs, now + WireNs(queued - allowed, bps)));
  }
}

}  // namespace

void PaceWire(int fd, unsigned bps) {
  std::lock_guard<std::mutex> hold(Wire.lock);
  Wire.fd = fd;
  Wire.bps = PacingWanted() ? bps : 0;
  Wire.freeAtNs = NowNs();
}

void AwaitWireRoom(int fd) {
  unsigned bps;
  long long freeAtNs;
  if (!Paced(fd, bps, freeAtNs)) return;
  SleepUntil(freeAtNs - HandOverLeadNs);
  int leadBytes = static_cast<int>(HandOverLeadNs * bps / 10'000'000'000LL);
  AwaitDriverQueue(fd, bps, leadBytes, NowNs() + StalledQueueWaitNs);
}

void NoteHandedOver(int fd, std::size_t count) {
  std::lock_guard<std::mutex> hold(Wire.lock);
  if (Wire.fd != fd || Wire.bps == 0) return;
  // On time, the next line's deadline follows the last one's, not the moment of waking.
  long long from = std::max(Wire.freeAtNs, NowNs());
  Wire.freeAtNs = from + WireNs(static_cast<long long>(count), Wire.bps);
}

bool AwaitWireEmpty(int fd) {
  unsigned bps;
  long long freeAtNs;
  if (!Paced(fd, bps, freeAtNs)) return true;
  SleepUntil(freeAtNs);
  long long slack = WireNs(DrainSlackLines * LongestLineBytes, bps);
  return AwaitDriverQueue(fd, bps, 0, std::max(freeAtNs, NowNs()) + slack);
}

void ForgetWire(int fd) {
  std::lock_guard<std::mutex> hold(Wire.lock);
  if (Wire.fd == fd) Wire.fd = -1;
}
