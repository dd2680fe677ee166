#include "world.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <queue>
#include <random>
#include <thread>
#include <vector>

// Under ThreadSanitizer the tool's threads run side by side between seams, as on a real
// machine, so that handing one baton round cannot hide a race from it; the clock still
// moves only when every thread waits. The threads' order is then the host's, not a seed's.
#if defined(__SANITIZE_THREAD__)
#define KT90_WORLD_FREE_RUNNING 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KT90_WORLD_FREE_RUNNING 1
#endif
#endif
#ifndef KT90_WORLD_FREE_RUNNING
#define KT90_WORLD_FREE_RUNNING 0
#endif

namespace world {

enum class State { Runnable, Parked, Done };

struct ThreadRecord {
  std::string name;
  std::function<void()> body;
  std::condition_variable turn;
  bool baton = false;
  State state = State::Runnable;
  Ns wakeAt = -1;  // -1: no time of its own
  WakeOn wake = WakeOn::Time;
  std::function<bool()> ready;  // ParkUntil's condition
  const char* why = "";
  std::thread thread;
  long handoffsSeen = 0;  // the world's hand-offs when it last looked
};

namespace {

struct Event {
  Ns at;
  long order;
  std::function<void()> run;
};

struct Later {
  bool operator()(const Event& a, const Event& b) const {
    return a.at != b.at ? a.at > b.at : a.order > b.order;
  }
};

// Everything below is guarded by `lock`; the baton says which thread may run tool code.
struct WorldRecord {
  std::mutex lock;
  // Moved under `lock`; read without it by the baton's holder and by events, which run
  // with the lock held.
  std::atomic<Ns> now{0};
  long order = 0;
  std::priority_queue<Event, std::vector<Event>, Later> events;
  std::vector<ThreadRecord*> threads;
  ThreadRecord* holder = nullptr;
  std::uint64_t seed = 0;
  std::mt19937_64 draw;
  std::atomic<long> moves{0};
  // Parks other than spins, and threads ending: the moves a spinning wait may be after.
  long handoffs = 0;
  std::atomic<bool> active{false};  // a run is under way
};

WorldRecord World;
thread_local ThreadRecord* Self = nullptr;
// The world's lock while this thread holds it through a Hold.
thread_local std::unique_lock<std::mutex> HeldLock;
thread_local std::unique_lock<std::mutex>* Held = nullptr;

constexpr bool FreeRunningMode = KT90_WORLD_FREE_RUNNING != 0;

// A spinning thread looks again at the next tick of the millisecond counter when nothing
// else is due sooner: what it spins on changes then, or with another thread's move, which
// wakes it too. So a spin ends where a real one would, at the tick.
constexpr Ns SpinStep = NsPerMs;
// No run of the tool takes this long: past it, threads that only poll keep each other going.
constexpr Ns RunLimit = 3600'000 * NsPerMs;
// Virtual time the run's other threads get to end once its body has returned.
constexpr Ns EndingLimit = 60'000 * NsPerMs;
// CPU time a thread may hold the baton for without entering a seam.
std::atomic<int> WatchdogSeconds{20};

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "virtual world: %s\n", why.c_str());
  std::fflush(stderr);
  std::abort();
}

std::string Waits() {
  std::string text;
  for (const ThreadRecord* t : World.threads) {
    if (t->state == State::Done) continue;
    text += "  " + t->name + ": " +
            (t->state == State::Runnable ? std::string("runnable") : std::string(t->why));
    if (t->wakeAt >= 0) text += " (until " + std::to_string(t->wakeAt) + " ns)";
    text += "\n";
  }
  return text;
}

void Give(ThreadRecord* next) {
  World.holder = next;
  next->baton = true;
  next->turn.notify_one();
}

bool Due(const ThreadRecord* t) {
  if (t->state != State::Parked) return false;
  if (t->ready && t->ready()) return true;
  return t->wakeAt >= 0 && t->wakeAt <= World.now;
}

void WakeDue() {
  for (ThreadRecord* t : World.threads)
    if (Due(t)) t->state = State::Runnable;
}

ThreadRecord* DrawRunnable() {
  std::vector<ThreadRecord*> ready;
  for (ThreadRecord* t : World.threads)
    if (t->state == State::Runnable) ready.push_back(t);
  if (ready.empty()) return nullptr;
  return ready[std::uniform_int_distribution<std::size_t>(0, ready.size() - 1)(World.draw)];
}

// Round robin from the thread that held the baton, so that no thread starves another;
// drawn by the seed when there is one.
ThreadRecord* NextRunnable() {
  WakeDue();
  if (World.seed != 0) return DrawRunnable();
  auto at = std::find(World.threads.begin(), World.threads.end(), World.holder);
  std::size_t start =
      at == World.threads.end() ? 0 : static_cast<std::size_t>(at - World.threads.begin()) + 1;
  for (std::size_t i = 0; i < World.threads.size(); ++i) {
    ThreadRecord* t = World.threads[(start + i) % World.threads.size()];
    if (t->state == State::Runnable) return t;
  }
  return nullptr;
}

Ns NextTime() {
  Ns next = -1;
  auto consider = [&next](Ns at) {
    if (at >= 0 && (next < 0 || at < next)) next = at;
  };
  if (!World.events.empty()) consider(World.events.top().at);
  for (const ThreadRecord* t : World.threads) {
    if (t->state != State::Parked) continue;
    consider(t->wakeAt);
    if (t->wake == WakeOn::Anything) consider((World.now / SpinStep + 1) * SpinStep);
  }
  return next;
}

// Nobody can run: the clock jumps to what is due next. False when nothing ever will be.
bool Advance() {
  Ns next = NextTime();
  if (next < 0) return false;
  if (next > RunLimit) Fail("the run goes on past an hour of virtual time\n" + Waits());
  World.now = std::max(World.now.load(), next);
  while (!World.events.empty() && World.events.top().at <= World.now) {
    Event event = World.events.top();
    World.events.pop();
    event.run();
  }
  for (ThreadRecord* t : World.threads)
    if (t->state == State::Parked && t->wake == WakeOn::Anything) t->state = State::Runnable;
  return true;
}

// Running freely, every thread that can run does; true when one can.
bool GiveEveryRunnable() {
  WakeDue();
  bool any = false;
  for (ThreadRecord* t : World.threads) {
    if (t->state != State::Runnable) continue;
    any = true;
    if (!t->baton) Give(t);
  }
  return any;
}

void PassBaton() {
  for (;;) {
    if (FreeRunningMode) {
      if (GiveEveryRunnable()) return;
    } else if (ThreadRecord* next = NextRunnable()) {
      Give(next);
      return;
    }
    if (!Advance()) Fail("deadlock at " + std::to_string(World.now) + " ns: nothing is due\n" + Waits());
  }
}

void AwaitBaton(std::unique_lock<std::mutex>& hold) {
  ThreadRecord* self = Self;
  self->turn.wait(hold, [self] { return self->baton; });
  self->state = State::Runnable;
  self->ready = nullptr;
  self->wakeAt = -1;
}

// A thread that waits on something other than a spin may have changed what a spinner
// looks at (a byte queued, a flag set): spinners look again.
void WakeSpinners() {
  for (ThreadRecord* t : World.threads)
    if (t != Self && t->state == State::Parked && t->wake == WakeOn::Anything) t->state = State::Runnable;
}

void ParkLocked(std::unique_lock<std::mutex>& hold, Ns until, WakeOn wake, const char* why) {
  if (Self == nullptr) Fail(std::string("a thread outside the world waits: ") + why);
  ++World.moves;
  if (wake != WakeOn::Anything) {
    ++World.handoffs;
    WakeSpinners();
  } else if (FreeRunningMode && Self->handoffsSeen != World.handoffs) {
    // Another thread moved while this one ran: what it spins on may have changed, and no
    // later move need wake it, so it looks again first.
    Self->handoffsSeen = World.handoffs;
    return;
  }
  Self->state = State::Parked;
  Self->wakeAt = until;
  Self->wake = wake;
  Self->why = why;
  Self->baton = false;
  PassBaton();
  AwaitBaton(hold);
  Self->handoffsSeen = World.handoffs;
}

void ThreadMain(ThreadRecord* self) {
  std::unique_lock<std::mutex> hold(World.lock);
  Self = self;
  AwaitBaton(hold);
  hold.unlock();
  self->body();
  hold.lock();
  self->state = State::Done;
  self->baton = false;
  ++World.handoffs;
  WakeSpinners();
  PassBaton();
}

// The process's CPU time: a run kept from the cores by a busy machine makes no moves and
// spends none, so only a thread that really spins is named.
double CpuSeconds() {
  timespec used;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// One watchdog for the process, started with its first run: a run is short (a fuzzer
// makes a run of every input), a thread for each would cost more than the run.
void Watchdog() {
  long seen = World.moves.load();
  double since = CpuSeconds();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    long moves = World.moves.load();
    if (!World.active.load() || moves != seen) {
      seen = moves;
      since = CpuSeconds();
    } else if (CpuSeconds() - since > WatchdogSeconds.load()) {
      std::lock_guard<std::mutex> hold(World.lock);
      Fail("thread " + (World.holder ? World.holder->name : std::string("?")) +
           " spins outside the seams (no wait for " + std::to_string(WatchdogSeconds.load()) +
           " s of CPU time)\n" + Waits());
    }
  }
}

void StartWatchdog() {
  static std::once_flag started;
  std::call_once(started, [] { std::thread(Watchdog).detach(); });
}

// Frees the records of a run whose threads have all ended and been joined.
void Reset() {
  World.now = 0;
  World.order = 0;
  World.events = {};
  for (ThreadRecord* t : World.threads) delete t;
  World.threads.clear();
  World.holder = nullptr;
}

}  // namespace

void Run(const std::string& name, const std::function<void()>& body, std::uint64_t seed) {
  ThreadRecord* main = new ThreadRecord;
  {
    std::lock_guard<std::mutex> hold(World.lock);
    World.seed = seed;
    World.draw.seed(seed);
    main->name = name;
    main->baton = true;
    World.threads.push_back(main);
    World.holder = main;
    Self = main;
  }
  StartWatchdog();
  World.active.store(true);
  body();
  // Threads the body started get the time they need to end, as a process would wait.
  auto othersEnded = [main] {
    return std::all_of(World.threads.begin(), World.threads.end(), [main](const ThreadRecord* t) {
      return t == main || t->state == State::Done;
    });
  };
  ParkUntil(othersEnded, "the other threads to end", Now() + EndingLimit);
  {
    std::lock_guard<std::mutex> hold(World.lock);
    if (!othersEnded()) Fail("threads still running " + std::to_string(EndingLimit / NsPerMs) +
                             " ms after the run's end\n" + Waits());
    for (ThreadRecord* t : World.threads) {
      if (t != main && t->thread.joinable()) t->thread.join();
    }
    Self = nullptr;
  }
  World.active.store(false);
  std::lock_guard<std::mutex> hold(World.lock);
  Reset();
}

Ns Now() { return World.now.load(); }

Hold::Hold() : owner_(Held == nullptr) {
  if (!owner_) return;
  HeldLock = std::unique_lock<std::mutex>(World.lock);
  Held = &HeldLock;
}

Hold::~Hold() {
  if (!owner_) return;
  Held = nullptr;
  HeldLock.unlock();
}

void Park(Ns until, WakeOn wake, const char* why) {
  Hold hold;
  ParkLocked(*Held, until, wake, why);
}

void ParkUntil(const std::function<bool()>& ready, const char* why, Ns until) {
  Hold hold;
  if (ready()) return;
  Self->ready = ready;
  ParkLocked(*Held, until, WakeOn::Time, why);
}

void At(Ns at, std::function<void()> event) {
  // Called from world threads holding the baton, or from events (lock already held).
  World.events.push(Event{std::max(at, World.now.load()), World.order++, std::move(event)});
}

void InputArrived() {
  for (ThreadRecord* t : World.threads)
    if (t->state == State::Parked && t->wake == WakeOn::Input) t->state = State::Runnable;
}

ThreadRecord* StartThread(const std::string& name, std::function<void()> body) {
  auto* record = new ThreadRecord;
  record->name = name;
  record->body = std::move(body);
  Hold hold;
  World.threads.push_back(record);
  record->thread = std::thread(ThreadMain, record);
  if (FreeRunningMode) Give(record);
  return record;
}

bool ThreadRunning(ThreadRecord* thread) {
  Hold hold;
  return thread != nullptr && thread->state != State::Done;
}

void JoinThread(ThreadRecord* thread) {
  if (thread == nullptr) return;
  ParkUntil([thread] { return thread->state == State::Done; }, "a thread to end");
  Hold hold;
  if (thread->thread.joinable()) thread->thread.join();
}

bool InWorld() { return Self != nullptr; }

bool FreeRunning() { return FreeRunningMode; }

void SetWatchdogSeconds(int seconds) { WatchdogSeconds.store(seconds); }

}  // namespace world
