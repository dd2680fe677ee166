// A model of a real serial driver, preloaded into the program under test (LD_PRELOAD),
// for what a pseudo-terminal does not show:
// - Opening KT90_MODEL_DEVICE opens KT90_MODEL_TARGET (a pseudo-terminal's slave) instead.
//   A blocking open of a line whose settings lack CLOCAL waits for a carrier that never
//   comes, as a bare UART's does; with KT90_MODEL_CARRIER=1 the carrier is there.
// - The port has an output queue of 4 KiB, as a UART's or a USB serial driver's has: a
//   write returns once its bytes are queued (a blocking one waits for room), and a thread
//   of the model's own moves them to the pseudo-terminal at the line's rate, a slice of
//   1 ms of wire time at a time, as a UART shifts them out.
// - TIOCOUTQ says how many bytes are queued; tcflush with TCOFLUSH drops them, a record cut
//   wherever the wire was; a drain (tcdrain, or tcsetattr with TCSADRAIN) waits until the
//   queue is empty, in whole 4 ms scheduler ticks, as a driver polls for "sent"; close
//   waits for the queue to empty first, as a driver's closing wait does.
// - At exit the counts of writes and drains, and the most bytes ever queued, go to the file
//   KT90_MODEL_COUNTS, if set.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "speed_codes.h"

namespace {

using Clock = std::chrono::steady_clock;
using Nanoseconds = std::chrono::nanoseconds;

constexpr Nanoseconds Tick = std::chrono::milliseconds(4);
constexpr Nanoseconds Slice = std::chrono::milliseconds(1);
constexpr std::size_t QueueCapacity = 4096;
// How far the feeder may be behind the wire before it counts as kept from the cores.
constexpr Nanoseconds FeederStallAllowance = std::chrono::milliseconds(20);
// A driver's closing wait gives up after this long (the kernel's default closing_wait).
constexpr auto ClosingWait = std::chrono::seconds(30);

struct ModelPort {
  std::atomic<int> fd{-1};
  std::mutex lock;
  std::condition_variable changed;
  std::deque<unsigned char> queue;
  int target = -1;  // where the queued bytes go: the pseudo-terminal's slave
  unsigned bps = 38400;
  bool feederStarted = false;
  std::atomic<long> writes{0};
  std::atomic<long> bytes{0};
  std::atomic<long> drains{0};
  std::atomic<long> speedChangeDrains{0};
  std::size_t queuedMax = 0;
  // When the slice on the wire leaves it; a feeder kept from the cores falls behind it.
  Clock::time_point wireFreeAt{};
  // The deepest queue a write made while the feeder had fallen behind the wire: the
  // program then goes on after its own wait, as it does when flow control holds the line.
  std::size_t queuedMaxBehind = 0;
};

// Never destroyed: the feeder thread still waits on it while the process exits.
ModelPort& Port = *new ModelPort;

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using OpenFunction = int (*)(const char*, int, ...);
using WriteFunction = ssize_t (*)(int, const void*, size_t);

unsigned Bps(const termios& settings) {
  unsigned bps = SpeedBps(::cfgetospeed(&settings));
  return bps != 0 ? bps : 38400;
}

// Ten bits a byte: start bit, eight data bits, stop bit.
Nanoseconds WireTime(std::size_t bytes, unsigned bps) {
  return Nanoseconds(static_cast<long long>(bytes) * 10'000'000'000LL / bps);
}

std::size_t SliceBytes(unsigned bps) { return std::max<std::size_t>(1, bps / 10 / 1000); }

// Takes the next slice off the queue once its wire time has passed; the slice keeps its
// place at the queue's head (and in TIOCOUTQ) while it is on the wire.
void Feed() {
  Clock::time_point wireFreeAt = Clock::now();
  std::unique_lock<std::mutex> hold(Port.lock);
  for (;;) {
    // A line that stayed busy shifts its next slice out right after the last one, however
    // late this thread woke; an idle one starts when bytes come.
    if (Port.queue.empty()) {
      Port.changed.wait(hold, [] { return !Port.queue.empty(); });
      wireFreeAt = Clock::now();
    }
    std::size_t count = std::min(Port.queue.size(), SliceBytes(Port.bps));
    wireFreeAt += WireTime(count, Port.bps);
    Port.wireFreeAt = wireFreeAt;
    hold.unlock();
    std::this_thread::sleep_until(wireFreeAt);
    hold.lock();
    // A flush meanwhile took these bytes off the wire.
    count = std::min(count, Port.queue.size());
    unsigned char slice[4096];
    std::copy(Port.queue.begin(), Port.queue.begin() + static_cast<long>(count), slice);
    Port.queue.erase(Port.queue.begin(), Port.queue.begin() + static_cast<long>(count));
    int target = Port.target;
    Port.changed.notify_all();
    hold.unlock();
    if (count > 0 && target >= 0) {
      ssize_t ignored = Real<WriteFunction>("write")(target, slice, count);
      (void)ignored;
    }
    hold.lock();
  }
}

bool IgnoresCarrier(const char* target) {
  int fd = Real<OpenFunction>("open")(target, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  termios settings;
  bool clocal = ::tcgetattr(fd, &settings) == 0 && (settings.c_cflag & CLOCAL) != 0;
  ::close(fd);
  return clocal;
}

void WaitForCarrierForever() {
  for (;;) ::pause();
}

int OpenModel(int flags, mode_t mode) {
  const char* target = std::getenv("KT90_MODEL_TARGET");
  if (target == nullptr) return -1;
  bool carrier = std::getenv("KT90_MODEL_CARRIER") != nullptr;
  if ((flags & O_NONBLOCK) == 0 && !carrier && !IgnoresCarrier(target)) WaitForCarrierForever();
  int fd = Real<OpenFunction>("open")(target, flags, mode);
  if (fd < 0) return fd;
  std::lock_guard<std::mutex> hold(Port.lock);
  termios settings;
  if (::tcgetattr(fd, &settings) == 0) Port.bps = Bps(settings);
  Port.target = fd;
  Port.queue.clear();
  if (!Port.feederStarted) {
    std::thread(Feed).detach();
    Port.feederStarted = true;
  }
  Port.fd = fd;
  return fd;
}

int OpenAny(const char* path, int flags, mode_t mode) {
  const char* device = std::getenv("KT90_MODEL_DEVICE");
  if (device != nullptr && std::strcmp(path, device) == 0) return OpenModel(flags, mode);
  return Real<OpenFunction>("open")(path, flags, mode);
}

// Waits until the queue is empty, looking in whole scheduler ticks.
void Drain() {
  std::unique_lock<std::mutex> hold(Port.lock);
  while (!Port.queue.empty()) {
    Nanoseconds left = WireTime(Port.queue.size(), Port.bps);
    Nanoseconds wait = (left + Tick - Nanoseconds(1)) / Tick * Tick;
    hold.unlock();
    std::this_thread::sleep_for(wait);
    hold.lock();
  }
}

ssize_t Queue(int fd, const void* bytes, size_t count) {
  bool blocking = (::fcntl(fd, F_GETFL) & O_NONBLOCK) == 0;
  const auto* from = static_cast<const unsigned char*>(bytes);
  std::unique_lock<std::mutex> hold(Port.lock);
  std::size_t room = QueueCapacity - Port.queue.size();
  if (room == 0 && !blocking) {
    errno = EAGAIN;
    return -1;
  }
  if (room == 0) {
    Port.changed.wait(hold, [] { return Port.queue.size() < QueueCapacity; });
    room = QueueCapacity - Port.queue.size();
  }
  std::size_t taken = std::min(room, count);
  bool behind = !Port.queue.empty() && Clock::now() > Port.wireFreeAt + FeederStallAllowance;
  Port.queue.insert(Port.queue.end(), from, from + taken);
  std::size_t& deepest = behind ? Port.queuedMaxBehind : Port.queuedMax;
  deepest = std::max(deepest, Port.queue.size());
  Port.writes += 1;
  Port.bytes += static_cast<long>(taken);
  Port.changed.notify_all();
  return static_cast<ssize_t>(taken);
}

void FlushOutput() {
  std::lock_guard<std::mutex> hold(Port.lock);
  Port.queue.clear();
  Port.changed.notify_all();
}

__attribute__((destructor)) void WriteCounts() {
  const char* file = std::getenv("KT90_MODEL_COUNTS");
  if (file == nullptr) return;
  std::FILE* out = std::fopen(file, "w");
  if (out == nullptr) return;
  std::fprintf(out,
               "writes %ld\nbytes %ld\ndrains %ld\nspeed-change drains %ld\nqueued-max %zu\n"
               "queued-max-behind %zu\n",
               Port.writes.load(), Port.bytes.load(), Port.drains.load(),
               Port.speedChangeDrains.load(), Port.queuedMax, Port.queuedMaxBehind);
  std::fclose(out);
}

mode_t ModeArgument(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  return OpenAny(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  return OpenAny(path, flags, mode);
}

ssize_t write(int fd, const void* bytes, size_t count) {
  if (fd == Port.fd && count > 0) return Queue(fd, bytes, count);
  return Real<WriteFunction>("write")(fd, bytes, count);
}

int close(int fd) {
  if (fd == Port.fd) {
    std::unique_lock<std::mutex> hold(Port.lock);
    Port.changed.wait_for(hold, ClosingWait, [] { return Port.queue.empty(); });
    Port.queue.clear();
    Port.target = -1;
    Port.fd = -1;
  }
  return Real<int (*)(int)>("close")(fd);
}

int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* argument = va_arg(args, void*);
  va_end(args);
  if (fd == Port.fd && request == TIOCOUTQ) {
    std::lock_guard<std::mutex> hold(Port.lock);
    *static_cast<int*>(argument) = static_cast<int>(Port.queue.size());
    return 0;
  }
  return Real<int (*)(int, unsigned long, void*)>("ioctl")(fd, request, argument);
}

int tcdrain(int fd) {
  if (fd == Port.fd) {
    Port.drains += 1;
    Drain();
  }
  return Real<int (*)(int)>("tcdrain")(fd);
}

int tcflush(int fd, int queue) {
  if (fd == Port.fd && (queue == TCOFLUSH || queue == TCIOFLUSH)) FlushOutput();
  return Real<int (*)(int, int)>("tcflush")(fd, queue);
}

int tcsetattr(int fd, int when, const termios* settings) {
  if (fd == Port.fd && when == TCSADRAIN) {
    Port.speedChangeDrains += 1;
    Drain();
  }
  int result = Real<int (*)(int, int, const termios*)>("tcsetattr")(fd, when, settings);
  if (fd == Port.fd && result == 0) {
    std::lock_guard<std::mutex> hold(Port.lock);
    Port.bps = Bps(*settings);
  }
  return result;
}

}  // extern "C"
