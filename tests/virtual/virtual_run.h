// A whole version-up in the tests' virtual world: the tool's own command over the virtual
// line, with the simulator's adapter at its far end, judged exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversation_rules.h"
#include "problems.h"
#include "virtual_front_end.h"
#include "virtual_line.h"

// Ways to bend the tool's waits, to show that the judge notices.
struct WaitBend {
  int sleep = -1;             // this sleep of the run (0 the first), -1 none
  int sleepDeltaMs = 0;       // made this much longer (negative: shorter)
  std::int64_t tickSkewAtNs = -1;  // from then on, the tick counter reads ahead
  int tickSkewMs = 0;
  int timer = -1;             // the upload window's timer of this number is armed for
  int timerDeltaMs = 0;       // this much longer than the window asks
};

struct VirtualRun {
  std::vector<std::string> problems;  // the adapter's verdict, judged exactly
  // The upload window's own waits, which the adapter cannot see: its 300 ms tick, its
  // 3000 ms closing timer and its 1000 ms pause before it closes, to the nanosecond.
  std::vector<std::string> windowProblems;
  std::vector<PauseMeasure> pauses;
  FrontEndRecord frontEnd;
  std::vector<std::uint32_t> sleeps;  // every sleep the tool asked for, in order, in ms
  std::int64_t portOpenedAtNs = -1;
  std::size_t backlogMax = 0;
  long imageLines = 0;
  long loaderEntries = 0;
  int identifies = 0;  // "AATI2" commands the adapter took
  bool finalCheckReceived = false;
  bool completed = false;  // the completion text was shown
  // When the version-up command returned, before the program's quit.
  bool portOpenAfterCommand = false;
  bool readerRunningAfterCommand = false;
  long writes = 0;  // the tool's writes to its port
  // Both sides' utterances as the adapter logged them, times in microseconds.
  std::vector<ToolUtterance> toolSaid;
  std::vector<AdapterUtterance> adapterSaid;
  int closes = 0;   // closes of its port, and those right after its input was purged
  int closesAfterPurge = 0;
  double endedAtS = 0;     // virtual seconds the run took
};

// Runs VersionUpCommand, then QuitCommand, against an adapter with the simulator's
// options `adapter` (its images are the firmware folder's), the user following `script`.
// `worldSeed` draws the threads' order (0: in turn); with a `trace` file the run is traced
// as --trace traces it. `host` splits reads and stalls the reader; a run with stalls is
// judged as on a loaded machine, every other run exactly.
VirtualRun RunVirtualVersionUp(const std::vector<std::string>& adapter,
                               const FrontEndScript& script = {}, const WaitBend& bend = {},
                               std::uint64_t worldSeed = 0, const std::string& trace = "",
                               const HostQuirks& host = {});

// The Linux program's --check in the world: what it printed and returned, and every
// command the adapter heard.
struct VirtualCheck {
  int status = -1;
  std::string output;                 // its standard output, where the boxes are printed
  std::vector<std::string> statuses;  // the status lines it set
  std::vector<std::string> commands;  // their texts, in order
  std::vector<unsigned> speeds;
  long loaderEntries = 0;
};

VirtualCheck RunVirtualCheck(const std::vector<std::string>& adapter);

// The probe of `--find` on the world's one port, its waits bent as `bend` says: the
// verdict, when it ended, and the adapter's exact verdict on the waits.
struct VirtualProbe {
  std::string verdict;
  std::vector<std::string> problems;  // of the conversation, judged exactly
  std::vector<PauseMeasure> pauses;
  std::vector<std::string> commands;
  std::vector<std::uint32_t> sleeps;  // every sleep asked for, in order, in ms
  std::int64_t portOpenedAtNs = -1;
  std::int64_t closedAtNs = -1;  // when the probe, its verdict made, closed the port
};

VirtualProbe RunVirtualProbe(const std::vector<std::string>& adapter, const WaitBend& bend = {});

// The problems of `run` that hold none of `explained`.
std::vector<std::string> Unexplained(const VirtualRun& run,
                                     const std::vector<std::string>& explained);
