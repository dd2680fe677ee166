// How often this machine takes a core away from a running thread: threads spin reading the
// clock for a while and count the gaps in which they did not run. Any latency figure on
// this machine carries these gaps whatever the program does.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Gaps {
  int overQuarterMs = 0;
  int overOneMs = 0;
  long long longestUs = 0;
};

Gaps Spin(int seconds) {
  Gaps gaps;
  Clock::time_point last = Clock::now();
  Clock::time_point end = last + std::chrono::seconds(seconds);
  while (last < end) {
    Clock::time_point now = Clock::now();
    long long us = std::chrono::duration_cast<std::chrono::microseconds>(now - last).count();
    if (us >= 250) ++gaps.overQuarterMs;
    if (us >= 1000) ++gaps.overOneMs;
    gaps.longestUs = std::max(gaps.longestUs, us);
    last = now;
  }
  return gaps;
}

void Measure(int threads, int seconds) {
  std::vector<Gaps> found(static_cast<std::size_t>(threads));
  std::vector<std::thread> spinners;
  for (int t = 0; t < threads; ++t)
    spinners.emplace_back([&found, t, seconds] { found[static_cast<std::size_t>(t)] = Spin(seconds); });
  for (std::thread& spinner : spinners) spinner.join();
  for (int t = 0; t < threads; ++t) {
    const Gaps& gaps = found[static_cast<std::size_t>(t)];
    std::printf("%d spinning, thread %d, %d s: gaps >= 0.25 ms %4d (%.1f/s), >= 1 ms %4d, longest %5lld us\n",
                threads, t + 1, seconds, gaps.overQuarterMs,
                static_cast<double>(gaps.overQuarterMs) / seconds, gaps.overOneMs, gaps.longestUs);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  if (seconds < 1) return 2;
  Measure(1, seconds);
  Measure(2, seconds);
  return 0;
}
