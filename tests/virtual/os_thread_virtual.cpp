// Threads and time in the tests' virtual world (world.h): the twin of os_thread_posix.cpp.
#include <string>

#include "os_thread.h"
#include "virtual_bend.h"
#include "world.h"

VirtualClockRecord VirtualClock;

struct OsThreadRecord {
  world::ThreadRecord* inWorld;
};

namespace {

int Started = 0;

std::string NextName() { return "thread " + std::to_string(++Started); }

}  // namespace

bool OsStartThread(ThreadEntry entry, void* argument, OsThread& thread) {
  thread = new OsThreadRecord{
      world::StartThread(NextName(), [entry, argument] { entry(argument); })};
  return true;
}

bool OsStartDetachedThread(ThreadEntry entry, void* argument) {
  world::StartThread(NextName(), [entry, argument] { entry(argument); });
  return true;
}

bool OsThreadRunning(OsThread thread) {
  return thread != nullptr && world::ThreadRunning(thread->inWorld);
}

void OsReleaseThread(OsThread& thread) {
  if (thread == nullptr) return;
  world::JoinThread(thread->inWorld);
  delete thread;
  thread = nullptr;
}

std::uint32_t OsTickCount() {
  world::Ns now = world::Now();
  if (VirtualClock.tickSkewAtNs >= 0 && now >= VirtualClock.tickSkewAtNs)
    now += VirtualClock.tickSkewMs * world::NsPerMs;
  return static_cast<std::uint32_t>(now / world::NsPerMs);
}

void OsSleep(std::uint32_t milliseconds) {
  world::Hold hold;
  world::Ns span = static_cast<world::Ns>(milliseconds) * world::NsPerMs;
  if (static_cast<int>(VirtualClock.sleeps.size()) == VirtualClock.bentSleep)
    span += VirtualClock.sleepDeltaMs * world::NsPerMs;
  VirtualClock.sleeps.push_back(milliseconds);
  world::Park(world::Now() + span, world::WakeOn::Time, "a sleep");
}

std::int64_t OsClockNs() { return world::Now(); }

void OsSleepUntilNs(std::int64_t ns) {
  // As clock_nanosleep, a time already past returns at once.
  if (ns > world::Now()) world::Park(ns, world::WakeOn::Time, "a sleep until a time");
}

// A wait for another thread looks again at every move of the world and at every tick of
// the millisecond counter, as a loop that spun on the tick would: the world needs no wakes
// of its own, and each timed wait ends at the very tick it would on the real clock.
std::uint32_t OsWakeMark() { return 0; }

void OsAwaitWake(std::uint32_t, std::uint32_t) {
  world::Park(-1, world::WakeOn::Anything, "a wait for another thread");
}

void OsWake() {}

void OsAwaitThread(OsThread thread) {
  while (OsThreadRunning(thread)) OsAwaitWake(OsWakeMark(), 0);
}
