/*
 * Runs threads on pthreads and reads time from the monotonic clock. A joinable thread's record
 * stays with its starter until OsReleaseThread joins and deletes it; a detached thread deletes its
 * own. Waiters and wakers share one counter and one condition, so a wake reaches every waiter, and
 * each must look again at what it waits for.
 */
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cerrno>

#include "os_thread.h"

namespace {

// The wake-ups of OsAwaitWake: a count of wakes given, under WakeLock, and a condition
// timed on the monotonic clock, the one OsClockNs reads.
pthread_mutex_t WakeLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t WakeCondition;
// A static initializer cannot choose the condition's clock, so whichever of OsAwaitWake and OsWake
// runs first makes it, once.
pthread_once_t WakeConditionMade = PTHREAD_ONCE_INIT;
std::uint32_t Wakes = 0;

void MakeWakeCondition() {
  pthread_condattr_t attributes;
  pthread_condattr_init(&attributes);
  pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
  pthread_cond_init(&WakeCondition, &attributes);
  pthread_condattr_destroy(&attributes);
}

timespec TimeOf(std::int64_t ns) {
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

struct OsThreadRecord {
  ThreadEntry entry;
  void* argument;
  pthread_t id{};
  std::atomic<bool> running{true};
};

namespace {

void* Trampoline(void* raw) {
  auto* record = static_cast<OsThreadRecord*>(raw);
  record->entry(record->argument);
  // Pairs with the acquire in OsThreadRunning: whoever reads false also sees what the entry wrote.
  // Stored before OsWake, so that a woken waiter finds the thread ended.
  record->running.store(false, std::memory_order_release);
  OsWake();
  return nullptr;
}

void* DetachedTrampoline(void* raw) {
  auto* record = static_cast<OsThreadRecord*>(raw);
  record->entry(record->argument);
  delete record;
  OsWake();
  return nullptr;
}

}  // namespace

bool OsStartThread(ThreadEntry entry, void* argument, OsThread& thread) {
  auto* record = new OsThreadRecord{entry, argument};
  if (pthread_create(&record->id, nullptr, Trampoline, record) != 0) {
    delete record;
    thread = nullptr;
    return false;
  }
  thread = record;
  return true;
}

bool OsStartDetachedThread(ThreadEntry entry, void* argument) {
  auto* record = new OsThreadRecord{entry, argument};
  pthread_t id;
  if (pthread_create(&id, nullptr, DetachedTrampoline, record) != 0) {
    delete record;
    return false;
  }
  pthread_detach(id);
  return true;
}

bool OsThreadRunning(OsThread thread) {
  return thread != nullptr && thread->running.load(std::memory_order_acquire);
}

void OsReleaseThread(OsThread& thread) {
  if (thread == nullptr) return;
  // `running` turns false while the trampoline still has OsWake to call; the join waits for the
  // real end before the record goes.
  pthread_join(thread->id, nullptr);
  delete thread;
  thread = nullptr;
}

std::uint32_t OsTickCount() {
  // Cutting to 32 bits wraps the count after 4294967296 ms, about 49.7 days.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(OsClockNs()) / 1000000u);
}

std::int64_t OsClockNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void OsSleepUntilNs(std::int64_t ns) {
  timespec until = TimeOf(ns);
  // The deadline is absolute, so a sleep resumed after a signal does not run longer.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

std::uint32_t OsWakeMark() {
  pthread_mutex_lock(&WakeLock);
  std::uint32_t mark = Wakes;
  pthread_mutex_unlock(&WakeLock);
  return mark;
}

void OsAwaitWake(std::uint32_t mark, std::uint32_t milliseconds) {
  pthread_once(&WakeConditionMade, MakeWakeCondition);
  timespec until = TimeOf(OsClockNs() + static_cast<std::int64_t>(milliseconds) * 1'000'000);
  pthread_mutex_lock(&WakeLock);
  // With mark 7 and a wake already given, Wakes is 8 and the wait is skipped. A spurious wake-up
  // leaves them equal and waits on towards the same deadline.
  while (Wakes == mark && pthread_cond_timedwait(&WakeCondition, &WakeLock, &until) != ETIMEDOUT) {
  }
  pthread_mutex_unlock(&WakeLock);
}

void OsWake() {
  pthread_once(&WakeConditionMade, MakeWakeCondition);
  pthread_mutex_lock(&WakeLock);
  ++Wakes;
  pthread_cond_broadcast(&WakeCondition);
  pthread_mutex_unlock(&WakeLock);
}

void OsAwaitThread(OsThread thread) {
  // Long enough to cost nothing; a thread's end wakes the wait at once.
  constexpr std::uint32_t LookMs = 1000;
  for (;;) {
    std::uint32_t mark = OsWakeMark();
    if (!OsThreadRunning(thread)) return;
    OsAwaitWake(mark, LookMs);
  }
}

void OsSleep(std::uint32_t milliseconds) {
  timespec span{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  // An interrupted nanosleep writes the time left back into `span`, so the loop sleeps only the
  // remainder.
  while (nanosleep(&span, &span) != 0) {
  }
}
