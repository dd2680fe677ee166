/*
 * Carries bytes between the tool's port queues and the simulator's adapter, each byte an event in
 * virtual time. StartSending takes from the tool's output and ToAdapterArrived hands the byte to
 * the adapter; SendFromAdapter takes the adapter's answer and ToToolArrived puts it into the
 * tool's input. A busy flag for each direction keeps one byte on the wire at a time, and each
 * arrival starts the next. StartVirtualLine must come first, as it resets the line and starts the
 * adapter.
 */
#include "virtual_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "adapter.h"
#include "conversation_log.h"
#include "replay.h"
#include "session_log.h"
#include "world.h"

VirtualLineRecord VirtualLine;

namespace {

// Ten bits a byte: start bit, eight data bits, stop bit.
world::Ns ByteNs(unsigned speed) { return 10'000'000'000LL / speed; }

long long NowUs() { return world::Now() / 1000; }

void SendFromAdapter();

void ToAdapterArrived(std::uint8_t byte, unsigned speed) {
  VirtualLine.toAdapterBusy = false;
  if (!VirtualLine.hungUp && !Adapter.hangupDue) AdapterReceive(byte, speed, NowUs());
  // Looked at again because the byte just received may be what made the adapter hang up. The
  // tool's queue still drains after that, its bytes unheard.
  if (Adapter.hangupDue) VirtualLine.hungUp = true;
  SendFromAdapter();
  StartSending();
}

void ToToolArrived(std::uint8_t byte) {
  VirtualLine.toToolBusy = false;
  // A byte that was in flight at the hang-up is lost, and no other follows it.
  if (VirtualLine.hungUp) return;
  VirtualLine.input.push_back(byte);
  world::InputArrived();
  SendFromAdapter();
}

// The latest of three times: the wire free, the gap since the last byte began, and the byte's own
// due time in microseconds. With the wire free at 10 ms, a last byte begun at 9 ms, a gap of 5 ms
// and a due time of 12000, the byte leaves at 14 ms.
world::Ns AdapterByteDue(const OutByte& next) {
  world::Ns due = std::max(VirtualLine.toToolFreeAtNs,
                           VirtualLine.lastAdapterByteNs + next.gapMs * world::NsPerMs);
  return std::max<world::Ns>(due, next.dueAt * 1000);
}

// The adapter's next byte goes out when the wire and its own delays allow.
void SendFromAdapter() {
  if (VirtualLine.toToolBusy || VirtualLine.hungUp || Adapter.outgoing.empty()) return;
  const OutByte next = Adapter.outgoing.front();
  world::Ns due = AdapterByteDue(next);
  if (due > world::Now()) {
    // One wake-up is enough, since it works out the due time afresh. Without the flag, each byte
    // arriving from the tool during the wait would add another.
    if (!VirtualLine.adapterSendDue) {
      VirtualLine.adapterSendDue = true;
      world::At(due, [] {
        VirtualLine.adapterSendDue = false;
        SendFromAdapter();
      });
    }
    return;
  }
  Adapter.outgoing.pop_front();
  std::uint8_t byte = next.value;
  if (VirtualLine.speed != next.speed) {
    byte = GarbageByte;
    ++Log.garbledOutputBytes;
  }
  NoteSaidSent(next.said, NowUs());
  VirtualLine.lastAdapterByteNs = world::Now();
  VirtualLine.toToolBusy = true;
  // A byte holds the wire at its sender's speed even when garbled: at 38400, 10,000,000,000 /
  // 38400 gives 260416 ns.
  VirtualLine.toToolFreeAtNs = world::Now() + ByteNs(next.speed);
  world::At(VirtualLine.toToolFreeAtNs, [byte] { ToToolArrived(byte); });
}

}  // namespace

void StartVirtualLine(const SimOptions& options, const HostQuirks& host) {
  VirtualLine = VirtualLineRecord{};
  VirtualLine.host = host;
  VirtualLine.hostDice.seed(host.seed);
  std::string error;
  ForgetReplay();
  if (!options.replayFile.empty() && !LoadReplay(options.replayFile, error)) {
    std::fprintf(stderr, "virtual line: %s\n", error.c_str());
    std::abort();
  }
  StartAdapter(options, 1000);
  StartReplay();
}

void StartSending() {
  if (VirtualLine.toAdapterBusy || VirtualLine.output.empty()) return;
  std::uint8_t byte = VirtualLine.output.front();
  VirtualLine.output.pop_front();
  // Taken as the byte leaves, so a change of the port's speed does not alter a byte already on the
  // wire.
  unsigned speed = VirtualLine.speed;
  VirtualLine.toAdapterBusy = true;
  world::At(world::Now() + ByteNs(speed), [byte, speed] { ToAdapterArrived(byte, speed); });
}

std::size_t BytesOnTheirWay() {
  return VirtualLine.output.size() + (VirtualLine.toAdapterBusy ? 1 : 0);
}
