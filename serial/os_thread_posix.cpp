#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cerrno>

#include "os_thread.h"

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
  record->running.store(false, std::memory_order_release);
  return nullptr;
}

void* DetachedTrampoline(void* raw) {
  auto* record = static_cast<OsThreadRecord*>(raw);
  record->entry(record->argument);
  delete record;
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
  pthread_join(thread->id, nullptr);
  delete thread;
  thread = nullptr;
}

std::uint32_t OsTickCount() {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(OsClockNs()) / 1000000u);
}

std::int64_t OsClockNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void OsSleepUntilNs(std::int64_t ns) {
  timespec until{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

void OsSpinHint() {}

void OsSleep(std::uint32_t milliseconds) {
  timespec span{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&span, &span) != 0) {
  }
}
