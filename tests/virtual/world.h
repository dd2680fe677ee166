// The tests' virtual world: the tool's threads run one at a time on a clock the test owns.
//
// Every wait of the tool goes through the seams (os_thread.h, os_port.h), and here each
// seam that waits parks its thread and hands the baton to the next runnable one. When no
// thread can run, the clock jumps to the earliest wake-up or world event (a byte reaching
// the end of the wire, an adapter's delay): a version-up's minutes of pauses take
// milliseconds, and a wait is exactly as long as the code asks, whatever the host does.
//
// A thread that keeps the baton for seconds of CPU time without entering a seam spins
// outside the seams: the watchdog says which.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace world {

using Ns = std::int64_t;
constexpr Ns NsPerMs = 1'000'000;

// What besides its time wakes a parked thread.
enum class WakeOn { Time, Input, Anything };

// Runs `body` on the calling thread as the world's first thread, from time 0, then gives
// the threads it started a minute to end. A deadlock, a thread spinning outside the seams
// or threads still running then end the process with every thread's wait on stderr: the
// test fails, and says why.
// With a `seed` other than 0 the next thread to run is drawn from those that can, instead
// of taken in turn: another order each seed, the same order for the same seed.
void Run(const std::string& name, const std::function<void()>& body, std::uint64_t seed = 0);

Ns Now();
// Parks the calling thread until `until`, or earlier on what `wake` names. `why` is what
// a deadlock report says it waited for.
void Park(Ns until, WakeOn wake, const char* why);
// Parks until `ready()` holds (looked at again at every move of the world), or until
// `until` when that is not -1.
void ParkUntil(const std::function<bool()>& ready, const char* why, Ns until = -1);
// Schedules `event` to run at `at` (not before now), inside the world, between threads.
void At(Ns at, std::function<void()> event);
// Bytes arrived for the tool: wakes the threads parked with WakeOn::Input.
void InputArrived();

// Threads of the tool.
struct ThreadRecord;
ThreadRecord* StartThread(const std::string& name, std::function<void()> body);
bool ThreadRunning(ThreadRecord* thread);
// Waits until the thread has ended and its host thread has been joined; the record stays
// the world's until the run ends.
void JoinThread(ThreadRecord* thread);

// True on a thread the world runs.
bool InWorld();

// True where the tool's threads run side by side between seams (under ThreadSanitizer):
// the clock is as exact, but the threads' order is the host's, so a seed no longer
// repeats a run byte for byte.
bool FreeRunning();

// Keeps the world still while a seam of the virtual twins reads or changes the line or
// the front end, which the threads share once they run side by side. A park made while
// it is held lets go of it until the thread runs again; holds nest.
class Hold {
 public:
  Hold();
  ~Hold();
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  bool owner_;
};

// How much CPU time the watchdog lets a thread use without entering a seam (20 s).
void SetWatchdogSeconds(int seconds);

}  // namespace world
