// The machine's floor under the prompt latency: the same round trip with nothing of the tool
// in it. A prompt goes into a pseudo-terminal; the time from its write to the answer's
// arrival is taken. Three ways of answering:
//   alone:           a thread waiting in poll() writes the answer back at once;
//   beside a spinner: the same, while another thread spins on a core;
//   via a spinner:   a thread waiting in poll() reads the prompt and hands it over to a
//                    thread spinning on a core, which writes the answer: the tool's shape
//                    (reader thread, queue, an engine whose waits spin).
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "latency_figures.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int IdleMs = 50;
const char Prompt[] = "Y or N";

enum class Answerer { Alone, BesideSpinner, ViaSpinner };

struct Line {
  int master = -1;
  int slave = -1;
  std::atomic<bool> done{false};
  std::atomic<int> handedOver{0};
};

// Reads each prompt as it arrives; answers it, or hands it over to the spinner.
void Read(Line& line, int samples, bool handOver) {
  for (int i = 0; i < samples; ++i) {
    pollfd watch{line.slave, POLLIN, 0};
    char bytes[64];
    if (::poll(&watch, 1, 10000) != 1 || ::read(line.slave, bytes, sizeof bytes) <= 0) return;
    if (handOver) {
      line.handedOver.fetch_add(1, std::memory_order_release);
    } else if (::write(line.slave, "Y", 1) != 1) {
      return;
    }
  }
}

void Spin(Line& line, bool answers) {
  int answered = 0;
  while (!line.done.load(std::memory_order_relaxed)) {
    if (!answers || line.handedOver.load(std::memory_order_acquire) == answered) continue;
    ++answered;
    if (::write(line.slave, "Y", 1) != 1) return;
  }
}

bool RoundTrip(int master, long long& micros) {
  Clock::time_point sentAt = Clock::now();
  if (::write(master, Prompt, sizeof Prompt - 1) != sizeof Prompt - 1) return false;
  pollfd watch{master, POLLIN, 0};
  char answer;
  if (::poll(&watch, 1, 10000) != 1 || ::read(master, &answer, 1) != 1) return false;
  micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sentAt).count();
  return true;
}

const char* Name(Answerer answerer) {
  switch (answerer) {
    case Answerer::Alone: return "alone,";
    case Answerer::BesideSpinner: return "beside a spinner,";
    case Answerer::ViaSpinner: return "via a spinner,";
  }
  return "";
}

bool Measure(int samples, Answerer answerer) {
  Line line;
  termios raw;
  cfmakeraw(&raw);
  if (openpty(&line.master, &line.slave, nullptr, &raw, nullptr) != 0) return false;
  bool spins = answerer != Answerer::Alone;
  bool handOver = answerer == Answerer::ViaSpinner;
  std::thread spinner([&] {
    if (spins) Spin(line, handOver);
  });
  std::thread reader(Read, std::ref(line), samples, handOver);
  std::vector<long long> trips;
  long long micros = 0;
  for (int i = 0; i < samples; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(IdleMs));
    if (!RoundTrip(line.master, micros)) break;
    trips.push_back(micros);
  }
  line.done = true;
  reader.join();
  spinner.join();
  ::close(line.slave);
  ::close(line.master);
  if (trips.size() != static_cast<std::size_t>(samples)) return false;
  std::printf("%-18s %4d round trips: %s\n", Name(answerer), samples,
              LatencyFigures(trips).c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int samples = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (samples < 1) return 2;
  for (Answerer answerer : {Answerer::Alone, Answerer::BesideSpinner, Answerer::ViaSpinner})
    if (!Measure(samples, answerer)) return 1;
  return 0;
}
