// A model of a real serial driver, preloaded into the program under test (LD_PRELOAD),
// for what a pseudo-terminal does not show:
// - Opening KT90_MODEL_DEVICE opens KT90_MODEL_TARGET (a pseudo-terminal's slave) instead.
//   A blocking open of a line whose settings lack CLOCAL waits for a carrier that never
//   comes, as a bare UART's does; with KT90_MODEL_CARRIER=1 the carrier is there.
// - Bytes written to that port take their wire time at its speed. A drain (tcdrain, or
//   tcsetattr with TCSADRAIN) waits until they are on the wire, in whole 4 ms scheduler
//   ticks, as a UART or USB serial driver polls for "sent".
// - At exit the counts of writes and drains go to the file KT90_MODEL_COUNTS, if set.
#include <dlfcn.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

constexpr long long TickNs = 4'000'000;

struct ModelPort {
  std::atomic<int> fd{-1};
  std::mutex lock;
  long long wireFreeNs = 0;
  unsigned bps = 38400;
  std::atomic<long> writes{0};
  std::atomic<long> bytes{0};
  std::atomic<long> drains{0};
  std::atomic<long> speedChangeDrains{0};
};

ModelPort Port;

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using OpenFunction = int (*)(const char*, int, ...);

long long NowNs() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

unsigned Bps(const termios& settings) {
  switch (::cfgetospeed(&settings)) {
    case B9600: return 9600;
    case B19200: return 19200;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 38400;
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
  termios settings;
  if (fd >= 0 && ::tcgetattr(fd, &settings) == 0) Port.bps = Bps(settings);
  Port.fd = fd;
  return fd;
}

int OpenAny(const char* path, int flags, mode_t mode) {
  const char* device = std::getenv("KT90_MODEL_DEVICE");
  if (device != nullptr && std::strcmp(path, device) == 0) return OpenModel(flags, mode);
  return Real<OpenFunction>("open")(path, flags, mode);
}

// Waits until what was written is on the wire, in whole scheduler ticks.
void Drain() {
  long long left;
  {
    std::lock_guard<std::mutex> hold(Port.lock);
    left = Port.wireFreeNs - NowNs();
  }
  if (left <= 0) return;
  long long ns = (left + TickNs - 1) / TickNs * TickNs;
  timespec pause{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  while (::nanosleep(&pause, &pause) != 0) {
  }
}

void NoteWritten(long count) {
  Port.writes += 1;
  Port.bytes += count;
  std::lock_guard<std::mutex> hold(Port.lock);
  long long now = NowNs();
  long long from = Port.wireFreeNs > now ? Port.wireFreeNs : now;
  // Ten bits a byte: start bit, eight data bits, stop bit.
  Port.wireFreeNs = from + count * 10'000'000'000LL / Port.bps;
}

__attribute__((destructor)) void WriteCounts() {
  const char* file = std::getenv("KT90_MODEL_COUNTS");
  if (file == nullptr) return;
  std::FILE* out = std::fopen(file, "w");
  if (out == nullptr) return;
  std::fprintf(out, "writes %ld\nbytes %ld\ndrains %ld\nspeed-change drains %ld\n",
               Port.writes.load(), Port.bytes.load(), Port.drains.load(),
               Port.speedChangeDrains.load());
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
  ssize_t written = Real<ssize_t (*)(int, const void*, size_t)>("write")(fd, bytes, count);
  if (fd == Port.fd && written > 0) NoteWritten(written);
  return written;
}

int close(int fd) {
  int expected = fd;
  Port.fd.compare_exchange_strong(expected, -1);
  return Real<int (*)(int)>("close")(fd);
}

int tcdrain(int fd) {
  if (fd == Port.fd) {
    Port.drains += 1;
    Drain();
  }
  return Real<int (*)(int)>("tcdrain")(fd);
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
