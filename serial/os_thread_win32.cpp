#include "os_thread.h"

namespace {

// CreateThread wants a WINAPI entry returning DWORD; this record carries the portable
// entry across, and the new thread frees it.
struct ThreadStart {
  ThreadEntry entry;
  void* argument;
};

DWORD WINAPI Trampoline(LPVOID raw) {
  ThreadStart start = *static_cast<ThreadStart*>(raw);
  delete static_cast<ThreadStart*>(raw);
  start.entry(start.argument);
  return 0;
}

HANDLE Launch(ThreadEntry entry, void* argument) {
  auto* start = new ThreadStart{entry, argument};
  HANDLE thread = CreateThread(nullptr, 0, Trampoline, start, 0, nullptr);
  if (thread == nullptr) delete start;
  return thread;
}

}  // namespace

bool OsStartThread(ThreadEntry entry, void* argument, OsThread& thread) {
  thread = Launch(entry, argument);
  return thread != nullptr;
}

bool OsStartDetachedThread(ThreadEntry entry, void* argument) {
  HANDLE thread = Launch(entry, argument);
  if (thread == nullptr) return false;
  // Nobody waits for this thread; holding its handle would leak one per start.
  CloseHandle(thread);
  return true;
}

bool OsThreadRunning(OsThread thread) {
  DWORD code = 0;
  return thread != nullptr && GetExitCodeThread(thread, &code) && code == STILL_ACTIVE;
}

void OsReleaseThread(OsThread& thread) {
  if (thread == nullptr) return;
  CloseHandle(thread);
  thread = nullptr;
}

std::uint32_t OsTickCount() { return GetTickCount(); }

void OsSleep(std::uint32_t milliseconds) { Sleep(milliseconds); }

std::int64_t OsClockNs() {
  LARGE_INTEGER frequency, count;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&count);
  // Whole seconds and the rest apart, so that the product cannot overflow.
  std::int64_t seconds = count.QuadPart / frequency.QuadPart;
  std::int64_t rest = count.QuadPart % frequency.QuadPart;
  return seconds * 1'000'000'000 + rest * 1'000'000'000 / frequency.QuadPart;
}

void OsSleepUntilNs(std::int64_t ns) {
  std::int64_t left = ns - OsClockNs();
  if (left > 0) Sleep(static_cast<DWORD>((left + 999'999) / 1'000'000));
}

void OsSpinHint() {}
