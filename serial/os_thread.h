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

// Milliseconds of the system tick counter; wraps like GetTickCount.
std::uint32_t OsTickCount();
void OsSleep(std::uint32_t milliseconds);
