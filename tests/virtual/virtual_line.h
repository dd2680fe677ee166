// The serial line of the tests' virtual world: the tool's port (os_port_virtual.cpp), the
// wire both ways, and the simulator's adapter in process at its far end.
//
// A byte leaves when the wire is free and arrives ten bit-times later at the speed its
// sender was at; a byte that arrives at a speed its receiver is not at is garbage, as a
// UART makes it. The port keeps an output queue as a driver does, and the adapter's
// hang-up takes the line away. Everything here is touched only by the thread holding the
// world's baton, or by the world's events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <random>
#include <string>

#include "sim_options.h"

inline constexpr const char* VirtualDevice = "/dev/ttyVIRTUAL0";

// The host's ways with the tool's port, drawn by a seed: reads that return only part of
// what waits, and the reader stalled, as a busy host leaves a thread unscheduled.
struct HostQuirks {
  int splitReadPercent = 0;  // of the reads that find bytes
  int stallsPer10000 = 0;    // of the looks for input
  int stallMaxMs = 0;
  std::uint64_t seed = 1;
};

struct VirtualLineRecord {
  // The tool's port.
  bool open = false;
  unsigned speed = 9600;  // what the tool's side is set to
  std::deque<std::uint8_t> input;   // arrived for the tool, not read yet
  std::deque<std::uint8_t> output;  // handed to the driver, not on the wire yet
  long long openedAtUs = -1;        // the first open of the run
  // The wire.
  bool toAdapterBusy = false;
  bool toToolBusy = false;
  bool adapterSendDue = false;  // an event will look at the adapter's output again
  std::int64_t toToolFreeAtNs = 0;
  std::int64_t lastAdapterByteNs = 0;
  bool hungUp = false;
  // The most bytes the tool had handed over that the adapter had not received.
  std::size_t backlogMax = 0;
  long writes = 0;  // the tool's writes handed to the driver
  // Closes of the tool's port, and those that came after its input was purged with
  // nothing read since.
  int closes = 0;
  std::int64_t closedAtNs = -1;  // the last close
  int closesAfterPurge = 0;
  bool purgedSinceRead = false;
  HostQuirks host;
  std::mt19937_64 hostDice;
};

extern VirtualLineRecord VirtualLine;

// A fresh line, and the adapter as `options` describe it, its clock in microseconds.
void StartVirtualLine(const SimOptions& options, const HostQuirks& host = {});
// The tool handed bytes to its driver: the wire takes them when it is free.
void StartSending();
// Bytes the tool's driver holds, on their way included.
std::size_t BytesOnTheirWay();
