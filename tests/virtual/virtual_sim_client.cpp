// The scripted client in the virtual world: the simulator's adapter in process at the far
// end of the virtual line, the client on the tool's side of it through the port's twin.
// A case's conversation runs in the world (world::Run), its waits on the world's clock;
// "terminating" the simulator writes its report as the process would at its end.
#include <filesystem>

#include "adapter.h"
#include "expected_images.h"
#include "os_port.h"
#include "os_thread.h"
#include "session_log.h"
#include "sim_client.h"
#include "sim_options.h"
#include "sim_report.h"
#include "virtual_line.h"
#include "world.h"

namespace {

constexpr std::uint32_t ReadChunk = 4096;

bool ParsedOptions(const SimRun& sim, const std::vector<std::string>& given, SimOptions& options) {
  std::vector<std::string> words = {"kt90rx-sim", "--report", sim.folder + "/report.json"};
  words.insert(words.end(), given.begin(), given.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  std::string error;
  return ParseSimOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

// Collects what arrives until `done` holds or `ms` of the world's time have passed.
template <typename Done>
std::string Collect(SimRun& sim, int ms, Done done) {
  std::string text;
  const std::uint32_t start = OsTickCount();
  while (!done(text) && OsTickCount() - start < static_cast<std::uint32_t>(ms)) {
    std::uint32_t waiting = 0, errors = 0, got = 0;
    if (!OsBytesWaiting(sim.port, waiting, errors) || waiting == 0) continue;
    std::uint8_t chunk[ReadChunk];
    if (!OsRead(sim.port, chunk, waiting < ReadChunk ? waiting : ReadChunk, got)) break;
    text.append(reinterpret_cast<const char*>(chunk), got);
  }
  return text;
}

}  // namespace

bool LaunchSim(SimRun& sim, const std::vector<std::string>& options) {
  if (sim.folder.empty() && !MakeScratchFolder(sim)) return false;
  SimOptions parsed;
  if (!ParsedOptions(sim, options, parsed)) return false;
  std::string error;
  ExpectedGiven = false;
  if (!parsed.expectDir.empty() && !LoadExpectedImages(parsed.expectDir, error)) return false;
  StartVirtualLine(parsed);
  sim.pid = 0;
  sim.slavePath = VirtualDevice;
  return true;
}

void CleanUpSim(SimRun& sim) {
  if (!sim.folder.empty()) std::filesystem::remove_all(sim.folder);
  sim.folder.clear();
}

bool OpenPort(SimRun& sim, unsigned speed) {
  std::string error;
  OsPortHandle handle = NoPortHandle;
  if (!OsOpenPort(sim.slavePath.c_str(), handle, error)) return false;
  sim.port = handle;
  return SetPortSpeed(sim, speed);
}

void ClosePort(SimRun& sim) {
  if (sim.port != NoPortHandle) OsClosePort(sim.port);
  sim.port = NoPortHandle;
}

bool SetPortSpeed(SimRun& sim, unsigned speed) {
  LineConfig config{};
  return OsApplyLine(sim.port, config, speed);
}

bool SendText(SimRun& sim, const std::string& bytes) {
  return OsWrite(sim.port, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                 static_cast<std::uint32_t>(bytes.size()));
}

std::string ReceiveUntil(SimRun& sim, const std::string& wanted, int ms) {
  return Collect(sim, ms, [&wanted](const std::string& got) {
    return !wanted.empty() && got.find(wanted) != std::string::npos;
  });
}

std::string ReceiveCount(SimRun& sim, std::size_t count, int ms) {
  return Collect(sim, ms, [count](const std::string& got) { return got.size() >= count; });
}

int TerminateSim(SimRun& sim) {
  if (sim.pid != 0) return -1;
  sim.pid = -1;
  // What was sent reaches the adapter before it ends, as it would have reached the
  // process before the signal.
  if (sim.port != NoPortHandle) OsDrainOutput(sim.port);
  FlushStray(Adapter.mode == AdapterMode::Commands ? "at" : "loader", Adapter.speed, "unfinished");
  FinishHearing();
  std::string error;
  RunSummary summary{sim.slavePath, "signal", world::Now() / world::NsPerMs};
  ConversationVerdict verdict = JudgeThisRun();
  if (!WriteSimReport(sim.folder + "/report.json", summary, verdict, error)) return -1;
  return RunProblems(verdict).empty() ? 0 : 1;
}
