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

// Waiting for another thread: a byte queued, a flag set, a thread's end. The waiter takes
// a mark, looks at what it waits for and, when it is not there yet, waits with the mark;
// a wake given after the mark was taken ends the wait at once, so nothing that happens
// between the look and the wait is missed. Every thread that changes what others wait for
// wakes them. No wait spins a core.
std::uint32_t OsWakeMark();
// Waits until OsWake is called after `mark` was taken, or for `milliseconds`; it may
// also end early, so the caller looks again.
void OsAwaitWake(std::uint32_t mark, std::uint32_t milliseconds);
// Ends every wait begun with an earlier mark.
void OsWake();
// Waits until the thread has ended.
void OsAwaitThread(OsThread thread);

// On the Win32 UI thread every wait above, and OsSleep, dispatches the window's messages
// meanwhile, as a modal dialog's loop does: the window repaints and answers the system
// while a command blocks the thread.
