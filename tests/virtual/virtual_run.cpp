/*
 * Runs the tool's own commands inside the virtual world and gathers what both ends recorded into
 * one result. Each runner goes the same way: the simulator's options are parsed, the tool's
 * globals and the virtual clock are put back, the line and the front end are started, and only
 * then does world::Run execute the command. The results are read afterwards from process-wide
 * records such as Talk, Log, VirtualLine and FrontEnd, so two runs cannot overlap in one process,
 * and a result must be copied out before the next run starts.
 */
#include "virtual_run.h"

#include <cstdlib>

#include <unistd.h>

#include <cstdio>

#include "adapter.h"
#include "check_command.h"
#include "port_probe.h"
#include "conversation_log.h"
#include "expected_images.h"
#include "receive_queue.h"
#include "serial_link.h"
#include "session_log.h"
#include "sim_options.h"
#include "sim_report.h"
#include "test_paths.h"
#include "texts.h"
#include "trace.h"
#include "upload_engine.h"
#include "version_up.h"
#include "virtual_bend.h"
#include "virtual_line.h"
#include "world.h"

namespace {

// A bad option or an unreadable image folder ends the whole test process here, so the runners
// never see half-filled options.
SimOptions AdapterOptions(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {"kt90rx-sim", "--expect-dir", test_paths::FirmwareDir};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers are taken only after the last word is in: a vector that grows moves its strings
  // and would leave argv dangling.
  for (std::string& word : words) argv.push_back(word.data());
  SimOptions options;
  std::string error;
  // The images come second because their folder is known only once the options are parsed.
  if (!ParseSimOptions(static_cast<int>(argv.size()), argv.data(), options, error) ||
      !LoadExpectedImages(options.expectDir, error)) {
    std::fprintf(stderr, "virtual run: %s\n", error.c_str());
    std::abort();
  }
  return options;
}

// The tool's process-wide records as a new process has them.
void FreshTool() {
  SerialPort.handle = NoPortHandle;
  SerialPort.PortOpen = false;
  SerialPort.LineLost.store(false);
  SerialPort.ReaderRunning.store(false);
  SerialPort.readerThread = nullptr;
  ClearQueue();
  UploadPhase = PhaseStart;
  UploadContext.stop.store(false);
  UploadWorkerActive.store(false);
}

// The fresh record also drops the sleeps of the run before, which the results copy from here. The
// timer's bend is not handled here: it travels in the front end's script.
void BendWaits(const WaitBend& bend) {
  VirtualClock = VirtualClockRecord{};
  VirtualClock.bentSleep = bend.sleep;
  VirtualClock.sleepDeltaMs = bend.sleepDeltaMs;
  VirtualClock.tickSkewAtNs = bend.tickSkewAtNs;
  VirtualClock.tickSkewMs = bend.tickSkewMs;
}

// Six decimals of a millisecond show a single nanosecond: 300000001 ns reads "300.000001".
std::string Ms(world::Ns ns) { return std::to_string(static_cast<double>(ns) / 1e6); }

constexpr std::uint32_t TickMs = 300;
constexpr std::uint32_t FinishMs = 3000;
constexpr world::Ns CloseNs = 1000 * world::NsPerMs;

// Times below zero mean that the event did not happen, so a run without an upload window has no
// problems here. The others are compared for equality, with no tolerance, as the world's clock is
// exact.
std::vector<std::string> WindowTimingProblems(const FrontEndRecord& window) {
  std::vector<std::string> problems;
  if (window.windowOpenedAtNs < 0) return problems;
  const std::vector<TimerEvent>& timers = window.timers;
  if (timers.empty() || timers.front().armedAtNs != window.windowOpenedAtNs)
    problems.push_back("the timer was not armed as the window opened");
  for (std::size_t i = 0; i < timers.size(); ++i) {
    const TimerEvent& timer = timers[i];
    // 3000 ms is accepted for the last timer only. With timers of 300, 3000 and 300 ms, timer 1 is
    // reported as armed for 3000 ms.
    bool finishing = timer.ms == FinishMs && i + 1 == timers.size();
    if (timer.ms != TickMs && !finishing)
      problems.push_back("timer " + std::to_string(i) + " armed for " + std::to_string(timer.ms) + " ms");
    // A timer that never fired is not judged. One of 300 ms must fire exactly 300000000 ns after
    // it was armed.
    if (timer.firedAtNs >= 0 && timer.firedAtNs - timer.armedAtNs != timer.ms * world::NsPerMs)
      problems.push_back("timer " + std::to_string(i) + " fired after " +
                         Ms(timer.firedAtNs - timer.armedAtNs) + " ms");
  }
  const TimerEvent& last = timers.back();
  // The stop is tied to the timer only when the closing timer ended the window; a last timer of
  // 300 ms says nothing about when the stop came.
  if (last.ms == FinishMs && last.firedAtNs >= 0 && window.stopAtNs != last.firedAtNs)
    problems.push_back("the closing timer fired at " + Ms(last.firedAtNs) + " ms, the stop came at " +
                       Ms(window.stopAtNs) + " ms");
  if (window.stopAtNs >= 0 && window.windowClosedAtNs - window.stopAtNs != CloseNs)
    problems.push_back("the window closed " + Ms(window.windowClosedAtNs - window.stopAtNs) +
                       " ms after the stop, not 1000 ms");
  return problems;
}

bool StatusShown(const std::vector<std::string>& statuses, const char* text) {
  for (const std::string& status : statuses)
    if (status == text) return true;
  return false;
}

}  // namespace

constexpr world::Ns ClickAtNs = world::NsPerMs / 2;

VirtualRun RunVirtualVersionUp(const std::vector<std::string>& adapter,
                               const FrontEndScript& script, const WaitBend& bend,
                               std::uint64_t worldSeed, const std::string& trace,
                               const HostQuirks& host) {
  SimOptions options = AdapterOptions(adapter);
  FreshTool();
  BendWaits(bend);
  StartVirtualLine(options, host);
  // The caller's script is const, and the timer's bend has to reach the window through it.
  FrontEndScript bent = script;
  bent.bentTimer = bend.timer;
  bent.timerDeltaMs = bend.timerDeltaMs;
  StartFrontEnd(bent, VirtualDevice);
  VirtualRun run;
  world::Run(
      "UI thread",
      [&run, &trace] {
        std::string error;
        if (!trace.empty() && !TraceOpen(trace.c_str(), error)) run.problems.push_back(error);
        // The user clicks between two ticks of the millisecond counter: a pause counted
        // in whole ticks that stops a tick early is then short by a fraction of one.
        world::Park(ClickAtNs, world::WakeOn::Time, "the user's click");
        VersionUpCommand();
        // Read before QuitCommand, so that it shows what the version-up itself left open or
        // running.
        run.portOpenAfterCommand = SerialPort.PortOpen || VirtualLine.open;
        run.readerRunningAfterCommand = SerialPort.ReaderRunning.load();
        QuitCommand();
        if (!trace.empty() && !TraceClose(error)) run.problems.push_back(error);
        run.endedAtS = static_cast<double>(world::Now()) / 1e9;
      },
      worldSeed);
  // Set aside because the adapter's verdict replaces run.problems below; they are appended to it
  // again afterwards.
  std::vector<std::string> traceProblems = run.problems;
  // Both calls come before JudgeConversation, so that an utterance still unfinished when the world
  // stopped is in the log it judges.
  FlushStray(Adapter.mode == AdapterMode::Commands ? "at" : "loader", Adapter.speed, "unfinished");
  FinishHearing();
  ConversationExpectations expect = ThisRunsExpectations();
  // A stalled reader sees answers late, and every wait after one starts late: such a run
  // is judged as a loaded machine's.
  expect.microseconds = true;
  // A single stall in 10000 looks is enough to give up the exact judgement.
  expect.exact = host.stallsPer10000 == 0;
  expect.portOpenedAt = VirtualLine.openedAtUs;
  // The judge takes microseconds, the front end records nanoseconds. A window that never closed
  // leaves the expectation at its default.
  if (FrontEnd.windowClosedAtNs >= 0) expect.windowClosedAt = FrontEnd.windowClosedAtNs / 1000;
  ConversationVerdict verdict = JudgeConversation(Talk, expect);
  run.problems = RunProblems(verdict);
  run.problems.insert(run.problems.end(), traceProblems.begin(), traceProblems.end());
  run.pauses = verdict.pauses;
  run.frontEnd = FrontEnd;
  run.windowProblems = WindowTimingProblems(FrontEnd);
  run.sleeps = VirtualClock.sleeps;
  run.portOpenedAtNs = VirtualLine.openedAtUs * 1000;
  run.backlogMax = VirtualLine.backlogMax;
  run.writes = VirtualLine.writes;
  run.toolSaid = Talk.tool;
  run.adapterSaid = Talk.adapter;
  run.closes = VirtualLine.closes;
  run.closesAfterPurge = VirtualLine.closesAfterPurge;
  run.imageLines = Log.imageLines;
  run.loaderEntries = Log.loaderEntries;
  // Each match adds one, so an identification that was retried counts 2.
  for (const CommandEntry& command : Log.commands) run.identifies += command.text == "AATI2";
  run.finalCheckReceived = Log.finalCheckReceived;
  // Judged by what the user was shown, not by what the adapter received.
  run.completed = StatusShown(FrontEnd.statuses, text::Completed);
  return run;
}

// A problem is dropped as soon as it contains one of the reasons anywhere in its text. With no
// reasons, all problems come back; an empty reason would hide them all.
std::vector<std::string> Unexplained(const VirtualRun& run,
                                     const std::vector<std::string>& explained) {
  std::vector<std::string> left;
  for (const std::string& problem : run.problems) {
    bool known = false;
    for (const std::string& reason : explained)
      if (problem.find(reason) != std::string::npos) known = true;
    if (!known) left.push_back(problem);
  }
  return left;
}

namespace {

// What the body prints on standard output, read back from a file standing in for it.
std::string Printed(const std::function<void()>& body) {
  // Text already buffered belongs to the real output and would otherwise land in the capture.
  std::fflush(stdout);
  std::FILE* capture = std::tmpfile();
  int saved = ::dup(STDOUT_FILENO);
  if (capture == nullptr || saved < 0) std::abort();
  ::dup2(::fileno(capture), STDOUT_FILENO);
  body();
  // The body's last text may still sit in the buffer, and has to leave it while descriptor 1 is
  // the file.
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  std::string text;
  // The duplicated descriptor shares its offset with the capture, which therefore stands at the
  // end of what was printed.
  std::rewind(capture);
  for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture)) text.push_back(static_cast<char>(c));
  std::fclose(capture);
  return text;
}

}  // namespace

// The conversation is not judged here: the caller gets the raw commands, speeds and statuses to
// compare.
VirtualCheck RunVirtualCheck(const std::vector<std::string>& adapter) {
  SimOptions options = AdapterOptions(adapter);
  FreshTool();
  BendWaits({});
  StartVirtualLine(options);
  StartFrontEnd({}, VirtualDevice);
  VirtualCheck check;
  // The capture encloses the whole world, so output from any of its threads is caught.
  check.output = Printed([&check] {
    world::Run("UI thread", [&check] { check.status = CheckCommand(VirtualDevice); });
  });
  for (const CommandEntry& command : Log.commands) {
    // Texts and speeds are pushed in pairs: speeds[i] is the speed at which commands[i] was heard.
    check.commands.push_back(command.text);
    check.speeds.push_back(command.speed);
  }
  check.loaderEntries = Log.loaderEntries;
  check.statuses = FrontEnd.statuses;
  return check;
}

// Only the sleep and tick bends have an effect here, as the front end gets an empty script.
VirtualProbe RunVirtualProbe(const std::vector<std::string>& adapter, const WaitBend& bend) {
  SimOptions options = AdapterOptions(adapter);
  FreshTool();
  BendWaits(bend);
  StartVirtualLine(options);
  StartFrontEnd({}, VirtualDevice);
  VirtualProbe probe;
  world::Run("UI thread",
             [&probe] { probe.verdict = VerdictText(ProbePorts({VirtualDevice}).front()); });
  probe.sleeps = VirtualClock.sleeps;
  probe.portOpenedAtNs = VirtualLine.openedAtUs * 1000;
  probe.closedAtNs = VirtualLine.closedAtNs;
  FlushStray(Adapter.mode == AdapterMode::Commands ? "at" : "loader", Adapter.speed, "unfinished");
  FinishHearing();
  ConversationExpectations expect = ThisRunsExpectations();
  // The line is started without host quirks, so no stalled reader can excuse a late wait.
  expect.exact = true;
  expect.portOpenedAt = VirtualLine.openedAtUs;
  ConversationVerdict verdict = JudgeConversation(Talk, expect);
  probe.problems = RunProblems(verdict);
  probe.pauses = verdict.pauses;
  for (const CommandEntry& command : Log.commands) probe.commands.push_back(command.text);
  return probe;
}
