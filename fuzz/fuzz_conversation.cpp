// Whole version-ups in the virtual world, drawn from the fuzzer's bytes: the adapter's
// faults, delays, noise and hang-up, the user's abort and the threads' order. A run that
// does not go as drawn (the simulator's judge, the window's timing, the queue's depth) is
// a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "virtual_seed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string wrong = RunFromBytes(data, size);
  if (wrong.empty()) return 0;
  std::fprintf(stderr, "%s\n", wrong.c_str());
  std::abort();
}
