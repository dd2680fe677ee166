// virtual_soak FIRST COUNT [TRACE]: runs the drawn version-ups of seeds FIRST .. FIRST+COUNT-1 in
// the virtual world, says each one that did not go as drawn, and how many ran a minute.
// With TRACE, each run is traced to that file (the last run's stays), as --trace traces
// it. Exit status 1 when any failed. scripts/soak.sh runs it on every core.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "virtual_seed.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: virtual_soak FIRST COUNT [TRACE]\n");
    return 2;
  }
  const std::uint64_t first = std::strtoull(argv[1], nullptr, 10);
  const std::uint64_t count = std::strtoull(argv[2], nullptr, 10);
  auto started = std::chrono::steady_clock::now();
  std::uint64_t failed = 0;
  for (std::uint64_t seed = first; seed < first + count; ++seed) {
    std::string wrong = SoakOne(seed, argc == 4 ? argv[3] : "");
    if (wrong.empty()) continue;
    ++failed;
    std::printf("FAILED %s\n", wrong.c_str());
    std::fflush(stdout);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("seeds %llu..%llu: %llu runs in %.1f s (%.1f runs a minute), %llu failed\n",
              static_cast<unsigned long long>(first), static_cast<unsigned long long>(first + count - 1),
              static_cast<unsigned long long>(count), seconds, count * 60.0 / seconds,
              static_cast<unsigned long long>(failed));
  return failed == 0 ? 0 : 1;
}
