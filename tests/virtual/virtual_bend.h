// What the virtual twin of os_thread.h bends and records, for the teeth of the judge.
#pragma once

#include <cstdint>
#include <vector>

struct VirtualClockRecord {
  int bentSleep = -1;
  int sleepDeltaMs = 0;
  std::int64_t tickSkewAtNs = -1;
  int tickSkewMs = 0;
  std::vector<std::uint32_t> sleeps;  // every OsSleep of the run, in ms
};

extern VirtualClockRecord VirtualClock;
