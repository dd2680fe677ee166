// Threads and time, one implementation per platform.
#pragma once

#include <cstdint>

#include "os_types.h"

using ThreadEntry = void (*)(void* argument);

// Starts a thread with the default stack; `thread` is kept for OsThreadRunning.
bool OsStartThread(ThreadEntry entry, void* argument, OsThread& thread);
// Starts a thread nobody waits for; its handle is released at once.
bool OsStartDetachedThread(ThreadEntry entry, void* argument);
// True while the thread has not ended (its exit code still reads STILL_ACTIVE).
bool OsThreadRunning(OsThread thread);
// Releases a thread that has ended.
void OsReleaseThread(OsThread& thread);

// Every clock read and every sleep of the tool goes through these, so that the tests can
// run the whole conversation on a clock of their own.

// Milliseconds of the system tick counter; wraps like GetTickCount.
std::uint32_t OsTickCount();
void OsSleep(std::uint32_t milliseconds);
// Nanoseconds of a monotonic clock, for what is timed finer than the tick: the wire's
// pacing, the trace's stamps.
std::int64_t OsClockNs();
// Sleeps until OsClockNs() reaches `ns`.
void OsSleepUntilNs(std::int64_t ns);
// Called once a turn by every loop that waits by spinning: nothing on a real machine,
// where the spin itself keeps the time; the tests' clock moves on there.
void OsSpinHint();
