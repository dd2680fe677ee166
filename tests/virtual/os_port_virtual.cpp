// The port in the tests' virtual world: the twin of os_port_posix.cpp over the virtual
// line (virtual_line.h), paced by the same wire pacing on the world's clock. Each call
// holds the world still while it touches the line, which the tool's threads share.
#include <algorithm>
#include <cstring>
#include <random>

#include "os_port.h"
#include "virtual_line.h"
#include "wire_pacing.h"
#include "world.h"

namespace {

// A descriptor no real file has: the driver's own queue count (TIOCOUTQ) is then unknown,
// as on a pseudo-terminal, and the pacing goes by the wire clock alone.
constexpr OsPortHandle VirtualHandle = 1 << 20;
// What the driver holds for the wire at most, as a UART driver's queue.
constexpr std::size_t OutputQueueBytes = 4096;
// How long a look for input waits, as the POSIX twin's poll().
constexpr world::Ns WaitForInputNs = 2 * world::NsPerMs;

bool IsOpenVirtualPort(OsPortHandle handle) { return handle == VirtualHandle && VirtualLine.open; }

bool OutputEmpty() { return VirtualLine.output.empty() && !VirtualLine.toAdapterBusy; }

long HostDraw(long low, long high) {
  return std::uniform_int_distribution<long>(low, high)(VirtualLine.hostDice);
}

// The looking thread is not run for a while, whatever arrives meanwhile.
void MaybeStall() {
  const HostQuirks& host = VirtualLine.host;
  if (host.stallsPer10000 == 0 || HostDraw(1, 10000) > host.stallsPer10000) return;
  world::Park(world::Now() + HostDraw(1, host.stallMaxMs) * world::NsPerMs, world::WakeOn::Time,
              "a host stall");
}

std::uint32_t ReadLength(std::uint32_t count) {
  if (count < 2 || HostDraw(1, 100) > VirtualLine.host.splitReadPercent) return count;
  return static_cast<std::uint32_t>(HostDraw(1, count - 1));
}

}  // namespace

bool OsOpenPort(const char* name, OsPortHandle& handle, std::string& error) {
  world::Hold hold;
  handle = NoPortHandle;
  if (std::strcmp(name, VirtualDevice) != 0) {
    error = "No such file or directory";
    return false;
  }
  if (VirtualLine.open) {
    error = "the port is in use by another program";
    return false;
  }
  VirtualLine.open = true;
  if (VirtualLine.openedAtUs < 0) VirtualLine.openedAtUs = world::Now() / 1000;
  error.clear();
  handle = VirtualHandle;
  return true;
}

bool OsReadLineConfig(OsPortHandle handle, LineConfig& config) {
  world::Hold hold;
  if (!IsOpenVirtualPort(handle)) return false;
  std::memset(&config, 0, sizeof config);
  return true;
}

bool OsApplyLine(OsPortHandle handle, LineConfig&, unsigned baud) {
  world::Hold hold;
  if (!IsOpenVirtualPort(handle) || (baud != 38400 && baud != 115200)) return false;
  // What is still queued goes out at the speed it was written for.
  world::ParkUntil(OutputEmpty, "the output to drain before a speed change");
  VirtualLine.speed = baud;
  PaceWire(handle, baud);
  return true;
}

bool OsSetReaderTimeouts(OsPortHandle handle) {
  world::Hold hold;
  return IsOpenVirtualPort(handle);
}

bool OsBytesWaiting(OsPortHandle handle, std::uint32_t& count, std::uint32_t& errors) {
  world::Hold hold;
  count = 0;
  errors = 0;
  MaybeStall();
  if (VirtualLine.input.empty() && !VirtualLine.hungUp)
    world::Park(world::Now() + WaitForInputNs, world::WakeOn::Input, "bytes from the line");
  count = static_cast<std::uint32_t>(VirtualLine.input.size());
  if (count == 0 && VirtualLine.hungUp) {
    errors = 1;
    return false;
  }
  return IsOpenVirtualPort(handle);
}

void OsClearErrors(OsPortHandle) {}

bool OsRead(OsPortHandle handle, std::uint8_t* bytes, std::uint32_t count, std::uint32_t& got) {
  world::Hold hold;
  got = 0;
  if (!IsOpenVirtualPort(handle)) return false;
  count = ReadLength(std::min(count, static_cast<std::uint32_t>(VirtualLine.input.size())));
  if (count > 0) VirtualLine.purgedSinceRead = false;
  while (got < count && !VirtualLine.input.empty()) {
    bytes[got++] = VirtualLine.input.front();
    VirtualLine.input.pop_front();
  }
  return true;
}

bool OsWrite(OsPortHandle handle, const std::uint8_t* bytes, std::uint32_t count) {
  world::Hold hold;
  if (!IsOpenVirtualPort(handle) || VirtualLine.hungUp) return false;
  AwaitWireRoom(handle);
  world::ParkUntil([count] { return VirtualLine.output.size() + count <= OutputQueueBytes; },
                   "room in the driver's output queue");
  if (VirtualLine.hungUp) return false;
  VirtualLine.output.insert(VirtualLine.output.end(), bytes, bytes + count);
  NoteHandedOver(handle, count);
  ++VirtualLine.writes;
  VirtualLine.backlogMax = std::max(VirtualLine.backlogMax, BytesOnTheirWay());
  StartSending();
  return true;
}

void OsDrainOutput(OsPortHandle handle) {
  world::Hold hold;
  if (!IsOpenVirtualPort(handle)) return;
  if (AwaitWireEmpty(handle)) world::ParkUntil(OutputEmpty, "the output to drain");
}

bool OsLineLost(OsPortHandle handle) {
  world::Hold hold;
  return handle != NoPortHandle && VirtualLine.hungUp;
}

void OsPurgeInput(OsPortHandle handle) {
  world::Hold hold;
  if (!IsOpenVirtualPort(handle)) return;
  VirtualLine.input.clear();
  VirtualLine.purgedSinceRead = true;
}

void OsClosePort(OsPortHandle handle) {
  world::Hold hold;
  if (!IsOpenVirtualPort(handle)) return;
  ForgetWire(handle);
  VirtualLine.open = false;
  ++VirtualLine.closes;
  VirtualLine.closedAtNs = world::Now();
  if (VirtualLine.purgedSinceRead) ++VirtualLine.closesAfterPurge;
  VirtualLine.purgedSinceRead = false;
}
