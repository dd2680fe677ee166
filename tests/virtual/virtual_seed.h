// Runs drawn from a seed: the adapter's behaviour (answer delays, NUL bytes and chatter
// around its prompts, prompts split, echo, a fault or a hang-up), the user's (Esc or the
// close box at some moment, answered yes or no), the host's (reads split, the reader
// stalled up to 150 ms) and the order of the tool's threads. A failure
// names its seed; the same seed runs the same way, byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "virtual_front_end.h"
#include "virtual_line.h"

struct DrawnRun {
  std::vector<std::string> adapter;  // the simulator's options
  FrontEndScript script;
  HostQuirks host;
  bool completes = true;    // the version-up is to complete
  std::string description;  // what was drawn, in words
};

DrawnRun DrawRun(std::uint64_t seed);

// Runs seed's run, traced to `trace` when given; empty when it went as drawn, otherwise
// what went wrong, starting with the seed.
std::string SoakOne(std::uint64_t seed, const std::string& trace = "");
// The same from a fuzzer's bytes: the first orders the threads, the rest draw the run.
std::string RunFromBytes(const std::uint8_t* data, std::size_t size);
