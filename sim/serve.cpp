#include "serve.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>

#include "adapter.h"
#include "conversation_log.h"
#include "session_log.h"

namespace {

using Clock = std::chrono::steady_clock;
using Nanoseconds = std::chrono::nanoseconds;

const Clock::time_point ProcessStart = Clock::now();
volatile std::sig_atomic_t StopRequested = 0;
sigset_t WaitMask;  // ppoll waits with this mask: the stop signals come through only there

constexpr int StopSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr std::size_t FastChunk = 4096;
// Pacing sends in slices of 10 ms of line time: fine enough for a person watching, coarse
// enough not to spin. It takes in slices of 1 ms: a tool that keeps a line or so ahead of
// the wire must not find a slice's worth more queued than the wire would hold.
constexpr long long SendSlicesPerSecond = 100;
constexpr long long ReceiveSlicesPerSecond = 1000;
// How often an idle simulator looks at the line: each look that finds it empty bounds how
// early the next bytes can have come, however late the simulator then wakes to read them.
constexpr std::chrono::milliseconds QuietLook{10};
// A pseudo-terminal, unlike a UART's driver, does not hold the tool's speed change back
// until what was written before it has been taken: a simulator held up reads those bytes
// after the change. The tool waits a second or more between its last byte at one speed
// and the change, so bytes read when a change is first seen, on a line not seen empty for
// longer than this, may be of either speed, until a look finds the line empty again (a
// read that takes less than it asked for does not: the terminal hands on what was written
// in pieces of a few kilobytes); each is taken at the older speed where the adapter awaits
// that one. A simulator that keeps up sees a change at once and judges every byte's speed
// as before.
constexpr std::chrono::milliseconds HeldUpAfter{500};

// When the wire is free again in each direction.
struct LineClock {
  Clock::time_point receiveFreeAt;
  bool receiveBusy = false;  // the last slice taken was a full one
  Clock::time_point sendFreeAt;
  Clock::time_point lastSentAt;
  bool sendBlocked = false;  // the tool's side is full until it reads
  const char* promptAwaitingAnswer = nullptr;
  Clock::time_point promptSentAt;
  unsigned seenSpeed = 0;  // the tool's speed when last looked at; 0: not yet
  Clock::time_point seenEmptyAt = ProcessStart;
  unsigned olderSpeed = 0;  // not 0: the bytes queued may have been sent at this speed
};

void OnStopSignal(int) { StopRequested = 1; }

unsigned KnownSpeed(unsigned speed) { return speed != 0 ? speed : CommandSpeed; }

Nanoseconds LineTime(std::size_t bytes, unsigned speed) {
  // Ten bits a byte: start bit, eight data bits, stop bit.
  return Nanoseconds(static_cast<long long>(bytes) * 10'000'000'000LL / KnownSpeed(speed));
}

std::size_t SliceBytes(unsigned speed, bool fast, long long slicesPerSecond) {
  if (fast) return FastChunk;
  return std::max<std::size_t>(1, KnownSpeed(speed) / 10 / slicesPerSecond);
}

long long Millis(Clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(at - ProcessStart).count();
}

// The adapter's clock when a byte arrives, rounded up: a delay the adapter counts from it
// is then never short of its span, even by the fraction of a millisecond cut off.
long long MillisUp(Clock::time_point at) {
  return std::chrono::ceil<std::chrono::milliseconds>(at - ProcessStart).count();
}

Clock::time_point SendDueAt(const LineClock& clock) {
  const OutByte& first = Adapter.outgoing.front();
  std::chrono::milliseconds gap(first.gapMs);
  Clock::time_point due = ProcessStart + std::chrono::milliseconds(first.dueAt);
  return std::max({clock.sendFreeAt, clock.lastSentAt + gap, due});
}

void NoteAnswerTime(LineClock& clock, Clock::time_point now) {
  if (clock.promptAwaitingAnswer == nullptr) return;
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - clock.promptSentAt);
  Log.promptAnswers.push_back({clock.promptAwaitingAnswer, micros.count()});
  clock.promptAwaitingAnswer = nullptr;
}

void NotePromptSent(LineClock& clock, std::size_t sent) {
  for (std::size_t i = 0; i < sent; ++i) {
    if (Adapter.outgoing[i].promptEnd == nullptr) continue;
    clock.promptAwaitingAnswer = Adapter.outgoing[i].promptEnd;
    clock.promptSentAt = clock.lastSentAt;
  }
}

void NoteUtterancesSent(const LineClock& clock, std::size_t sent) {
  AdapterTime sentAt = Millis(clock.lastSentAt);
  for (std::size_t i = 0; i < sent; ++i) NoteSaidSent(Adapter.outgoing[i].said, sentAt);
}

// The speed is read as the bytes are taken: what the tool's port is set to then is the
// speed they travelled at.
// What is still queued after a slice was taken: bytes the tool wrote that the wire has not
// delivered yet. A simulator that woke late finds what the wire would have delivered
// meanwhile still queued too; that much is its own lateness, not the tool's.
void NoteBacklog(const PtyLink& link, long lateBytes) {
  int waiting = 0;
  if (::ioctl(link.master, FIONREAD, &waiting) != 0) return;
  Log.receiveBacklogMax = std::max<long>(Log.receiveBacklogMax, waiting - lateBytes);
}

// Bytes the wire would have delivered between when the simulator was due to take the next
// slice and `now`, while the line stays busy.
long LateBytes(const LineClock& clock, Clock::time_point now, unsigned speed) {
  if (!clock.receiveBusy || now <= clock.receiveFreeAt) return 0;
  long long lateNs = Nanoseconds(now - clock.receiveFreeAt).count();
  return static_cast<long>(lateNs * KnownSpeed(speed) / 10'000'000'000LL);
}

// While the line stays busy (the slice before this one was full too) the next slice
// follows this one on the wire, however late the simulator woke to take it: the wire
// keeps its rate, and a simulator that fell behind catches up.
Clock::time_point NextReceiveFrom(LineClock& clock, Clock::time_point now, bool full) {
  bool busy = clock.receiveBusy;
  clock.receiveBusy = full;
  if (busy && full) return clock.receiveFreeAt;
  return std::max(clock.receiveFreeAt, now);
}

// A look found the line empty at `at`, its speed `speed`.
void NoteLineEmpty(LineClock& clock, unsigned speed, Clock::time_point at) {
  clock.seenSpeed = speed;
  clock.seenEmptyAt = at;
  clock.olderSpeed = 0;
  NoteLineQuiet(Millis(at));
}

void NoteSpeedSeen(LineClock& clock, unsigned speed, Clock::time_point at) {
  if (clock.seenSpeed != 0 && speed != clock.seenSpeed && at - clock.seenEmptyAt > HeldUpAfter)
    clock.olderSpeed = clock.seenSpeed;
  clock.seenSpeed = speed;
}

unsigned TakenSpeed(const LineClock& clock, unsigned speed) {
  if (clock.olderSpeed == 0 || clock.olderSpeed != AdapterAwaitedSpeed()) return speed;
  return clock.olderSpeed;
}

bool ReceiveBytes(const PtyLink& link, LineClock& clock, bool fast) {
  unsigned speed = SlaveSpeed(link);
  unsigned char buffer[FastChunk];
  std::size_t slice = SliceBytes(speed, fast, ReceiveSlicesPerSecond);
  Clock::time_point reading = Clock::now();
  NoteSpeedSeen(clock, speed, reading);
  ssize_t count = ::read(link.master, buffer, slice);
  // EIO: the tool has closed the port and everything it wrote has been taken.
  if (count < 0) return errno == EAGAIN || errno == EINTR || errno == EIO;
  if (count == 0) return false;
  Clock::time_point now = Clock::now();
  NoteBacklog(link, fast ? 0 : LateBytes(clock, now, speed));
  NoteAnswerTime(clock, now);
  for (ssize_t i = 0; i < count && !Adapter.hangupDue; ++i) {
    AdapterReceive(buffer[i], TakenSpeed(clock, speed), MillisUp(now));
  }
  if (static_cast<std::size_t>(count) < slice) NoteLineQuiet(Millis(reading));
  if (fast) return true;
  Nanoseconds taken = LineTime(count, speed);
  bool full = static_cast<std::size_t>(count) == slice;
  clock.receiveFreeAt = NextReceiveFrom(clock, now, full) + taken;
  return true;
}

bool SendBytes(const PtyLink& link, LineClock& clock, bool fast) {
  const OutByte first = Adapter.outgoing.front();
  std::size_t limit = SliceBytes(first.speed, fast, SendSlicesPerSecond);
  bool garbled = SlaveSpeed(link) != first.speed;
  unsigned char buffer[FastChunk];
  std::size_t count = 0;
  for (const OutByte& out : Adapter.outgoing) {
    if (count == limit || out.speed != first.speed) break;
    if (count > 0 && (out.gapMs > 0 || out.dueAt > 0)) break;
    // What the adapter sends at a speed the tool's port is not at arrives there as garbage.
    buffer[count++] = garbled ? GarbageByte : out.value;
  }
  // Sent as the write begins: the tool cannot have the bytes earlier, and a simulator held
  // up after the write must not make the tool's pauses from them look short.
  Clock::time_point writing = Clock::now();
  ssize_t sent = ::write(link.master, buffer, count);
  if (sent < 0) {
    clock.sendBlocked = errno == EAGAIN;
    return errno == EAGAIN || errno == EINTR;
  }
  if (garbled) Log.garbledOutputBytes += sent;
  clock.lastSentAt = writing;
  NotePromptSent(clock, static_cast<std::size_t>(sent));
  NoteUtterancesSent(clock, static_cast<std::size_t>(sent));
  Adapter.outgoing.erase(Adapter.outgoing.begin(), Adapter.outgoing.begin() + sent);
  if (!fast) clock.sendFreeAt = clock.lastSentAt + LineTime(sent, first.speed);
  return true;
}

// One pass after the wait: take what has arrived, send what is due.
bool StepLine(const PtyLink& link, short events, LineClock& clock, bool fast) {
  if (events & POLLOUT) clock.sendBlocked = false;
  if (events & POLLIN) {
    if (!ReceiveBytes(link, clock, fast)) return false;
  } else if (events & (POLLERR | POLLNVAL)) {
    return false;
  }
  if (Adapter.outgoing.empty() || clock.sendBlocked || Adapter.hangupDue) return true;
  if (Clock::now() < SendDueAt(clock)) return true;
  return SendBytes(link, clock, fast);
}

Nanoseconds WaitLength(const timespec& wait) {
  return std::chrono::seconds(wait.tv_sec) + Nanoseconds(wait.tv_nsec);
}

timespec WaitFor(Clock::time_point now, Clock::time_point until) {
  long long ns = std::max<long long>(0, Nanoseconds(until - now).count());
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

// What to wait for next, and until when at the latest.
Clock::time_point PlanWait(const LineClock& clock, Clock::time_point now, Clock::time_point endAt,
                           pollfd& watch) {
  Clock::time_point wakeAt = endAt;
  if (now >= clock.receiveFreeAt) {
    watch.events |= POLLIN;
    wakeAt = std::min(wakeAt, now + QuietLook);
  } else {
    wakeAt = std::min(wakeAt, clock.receiveFreeAt);
  }
  if (Adapter.outgoing.empty()) return wakeAt;
  if (clock.sendBlocked) {
    watch.events |= POLLOUT;
    return wakeAt;
  }
  return std::min(wakeAt, SendDueAt(clock));
}

// A stop takes what the tool had written by then at once: it was on its way, and a line
// taken only in part would look cut by the tool.
void TakeWhatWasSent(const PtyLink& link, const LineClock& clock) {
  unsigned speed = TakenSpeed(clock, SlaveSpeed(link));
  unsigned char buffer[FastChunk];
  ssize_t count;
  while ((count = ::read(link.master, buffer, sizeof buffer)) > 0) {
    AdapterTime at = MillisUp(Clock::now());
    for (ssize_t i = 0; i < count && !Adapter.hangupDue; ++i) AdapterReceive(buffer[i], speed, at);
  }
}

// Nobody has the port open: the tool closed it, and a master whose slave is closed polls
// as hung up at once, whatever it waits for. The adapter waits for the next opener, asleep
// until what it planned is due. A look for bytes that found only the hang-up found the line
// empty, at `lookedAt` at the earliest: all the tool wrote has been taken.
bool NobodyThere(const pollfd& watch) {
  return (watch.revents & POLLHUP) != 0 && (watch.revents & POLLIN) == 0;
}

void AwaitOpener(const PtyLink& link, LineClock& clock, const pollfd& watch,
                 Clock::time_point lookedAt, Clock::time_point wakeAt) {
  if (watch.events & POLLIN) NoteLineEmpty(clock, SlaveSpeed(link), lookedAt);
  timespec wait = WaitFor(Clock::now(), wakeAt);
  ::ppoll(nullptr, 0, &wait, &WaitMask);
}

}  // namespace

bool PrepareStopSignals() {
  sigset_t stops;
  sigemptyset(&stops);
  for (int signal : StopSignals) sigaddset(&stops, signal);
  if (::sigprocmask(SIG_BLOCK, &stops, &WaitMask) != 0) return false;
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : StopSignals) {
    if (::sigaction(signal, &action, nullptr) != 0) return false;
    sigdelset(&WaitMask, signal);
  }
  return true;
}

ServeEnd Serve(const PtyLink& link, const SimOptions& options) {
  LineClock clock;
  Clock::time_point endAt = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
  for (;;) {
    if (StopRequested) {
      TakeWhatWasSent(link, clock);
      return ServeEnd::Signal;
    }
    if (Adapter.hangupDue) return ServeEnd::Hangup;
    Clock::time_point now = Clock::now();
    if (now >= endAt) return ServeEnd::TimeLimit;
    pollfd watch = {link.master, 0, 0};
    Clock::time_point wakeAt = PlanWait(clock, now, endAt, watch);
    timespec wait = WaitFor(now, wakeAt);
    int ready = ::ppoll(&watch, 1, &wait, &WaitMask);
    if (ready < 0 && errno != EINTR) return ServeEnd::LineLost;
    // Nothing came for the whole wait, which began at `now` at the earliest.
    if (ready == 0 && (watch.events & POLLIN))
      NoteLineEmpty(clock, SlaveSpeed(link), now + WaitLength(wait));
    short events = ready > 0 ? watch.revents : 0;
    if (!StepLine(link, events, clock, options.fast)) return ServeEnd::LineLost;
    if (ready > 0 && NobodyThere(watch)) AwaitOpener(link, clock, watch, now, wakeAt);
  }
}

const char* ServeEndName(ServeEnd end) {
  switch (end) {
    case ServeEnd::Signal: return "signal";
    case ServeEnd::TimeLimit: return "time limit";
    case ServeEnd::Hangup: return "hang-up";
    case ServeEnd::LineLost: return "line lost";
  }
  return "unknown";
}

long long MillisSinceStart() { return Millis(Clock::now()); }
