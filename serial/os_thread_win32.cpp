#include "os_thread.h"

#include <algorithm>
#include <vector>

namespace {

// The wake-ups of OsAwaitWake: a count of wakes given and the events of the waits under
// way, under WakeLock. Each wait has an event of its own, since the UI thread's wait must
// be on a handle to dispatch messages meanwhile.
SRWLOCK WakeLock = SRWLOCK_INIT;
std::uint32_t Wakes = 0;
std::vector<HANDLE> Waiting;

void DispatchWaitingMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Waits for `object` (none: only the time) for `milliseconds` (INFINITE: no limit),
// dispatching the thread's window messages as they come; true when the object was
// signalled.
bool WaitDispatching(HANDLE object, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  const DWORD count = object != nullptr ? 1 : 0;
  for (;;) {
    DWORD elapsed = GetTickCount() - start;
    DWORD left = milliseconds == INFINITE ? INFINITE
                 : elapsed >= milliseconds ? 0
                                           : milliseconds - elapsed;
    DWORD result = MsgWaitForMultipleObjectsEx(count, count != 0 ? &object : nullptr, left,
                                               QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (result == WAIT_OBJECT_0 + count) {
      DispatchWaitingMessages();
      continue;
    }
    return count != 0 && result == WAIT_OBJECT_0;
  }
}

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
  OsWake();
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

void OsSleep(std::uint32_t milliseconds) { WaitDispatching(nullptr, milliseconds); }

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

std::uint32_t OsWakeMark() {
  AcquireSRWLockShared(&WakeLock);
  std::uint32_t mark = Wakes;
  ReleaseSRWLockShared(&WakeLock);
  return mark;
}

void OsAwaitWake(std::uint32_t mark, std::uint32_t milliseconds) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) {
    // Without an event the wait can only be short: the caller looks again soon.
    WaitDispatching(nullptr, 1);
    return;
  }
  AcquireSRWLockExclusive(&WakeLock);
  bool woken = Wakes != mark;
  if (!woken) Waiting.push_back(event);
  ReleaseSRWLockExclusive(&WakeLock);
  if (!woken) {
    WaitDispatching(event, milliseconds);
    AcquireSRWLockExclusive(&WakeLock);
    Waiting.erase(std::find(Waiting.begin(), Waiting.end(), event));
    ReleaseSRWLockExclusive(&WakeLock);
  }
  CloseHandle(event);
}

void OsWake() {
  AcquireSRWLockExclusive(&WakeLock);
  ++Wakes;
  for (HANDLE event : Waiting) SetEvent(event);
  ReleaseSRWLockExclusive(&WakeLock);
}

void OsAwaitThread(OsThread thread) {
  if (thread != nullptr) WaitDispatching(thread, INFINITE);
}
