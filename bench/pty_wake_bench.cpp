// The machine's own share of a latency measured after a pause: one byte written into a
// pseudo-terminal after the writer has been idle for a while, timed from the write to its
// arrival at the other side, with nothing of the tool involved. Compared after 1 ms and
// after 1000 ms of idleness, the engine's pause before it answers the upload request.
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "latency_figures.h"

namespace {

using Clock = std::chrono::steady_clock;

long long NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
      .count();
}

bool Measure(int samples, int idleMs) {
  int master = -1, slave = -1;
  termios raw;
  cfmakeraw(&raw);
  if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) return false;
  std::atomic<long long> writtenAt{0};
  std::vector<long long> delays;
  std::thread receiver([&] {
    for (int i = 0; i < samples; ++i) {
      pollfd watch{master, POLLIN, 0};
      if (::poll(&watch, 1, 10 * idleMs + 5000) != 1) return;
      long long arrivedAt = NowMicros();
      char byte;
      if (::read(master, &byte, 1) != 1) return;
      delays.push_back(arrivedAt - writtenAt.load());
    }
  });
  for (int i = 0; i < samples; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
    writtenAt = NowMicros();
    if (::write(slave, "x", 1) != 1) break;
  }
  receiver.join();
  ::close(slave);
  ::close(master);
  if (delays.size() != static_cast<std::size_t>(samples)) return false;
  std::printf("after %4d ms idle, %4d bytes: %s\n", idleMs, samples,
              LatencyFigures(delays).c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int samples = argc > 1 ? std::atoi(argv[1]) : 100;
  if (samples < 1) return 2;
  return Measure(samples, 1) && Measure(samples, 1000) ? 0 : 1;
}
