#include "port_probe.h"

#include <cstdint>

#include "adapter_commands.h"
#include "answer_lines.h"
#include "os_port.h"
#include "os_thread.h"
#include "serial_link.h"
#include "trace.h"

namespace {

// A port that fails to say what it holds is asked again after this, not at once.
constexpr std::uint32_t FailedTurnMs = 1;

struct ProbeJob {
  PortProbe probe;
  OsPortHandle handle = NoPortHandle;
  OsThread thread{};
  bool started = false;
};

// A turn of the probe's own port, read here rather than by a reader thread: the
// bytes-waiting call itself waits a moment for the first byte.
bool PortTurn(void* source, std::uint8_t* bytes, std::uint32_t& got, std::uint32_t,
              std::uint32_t) {
  OsPortHandle handle = *static_cast<OsPortHandle*>(source);
  std::uint32_t waiting = 0, errors = 0;
  bool known = OsBytesWaiting(handle, waiting, errors);
  // A port that went away has nothing more to send.
  if (!known && OsLineLost(handle)) return false;
  if (errors != 0) OsClearErrors(handle);
  if (waiting == 0) {
    if (!known) OsSleep(FailedTurnMs);
    return true;
  }
  if (!OsRead(handle, bytes, waiting < ReplyChunkBytes ? waiting : ReplyChunkBytes, got)) {
    got = 0;
    OsSleep(FailedTurnMs);
  }
  return true;
}

// A question over the probe's own port, not the serial link's: several are asked at once.
ReplyText AskPort(OsPortHandle handle, const adapter::Command& command, int answers) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(command.bytes);
  if (!OsWrite(handle, bytes, static_cast<std::uint32_t>(command.count))) return {};
  ReplyText reply;
  CollectReply(reply, adapter::ReplySeconds, answers, PortTurn, &handle);
  return reply;
}

// The same waits as the check: the adapter's first pause before its first question, and a
// step's pause between questions.
void Converse(ProbeJob& job) {
  OsSleep(adapter::FirstQuestionPauseMs);
  ReplyText first = AskPort(job.handle, adapter::Probe, adapter::OneAnswer);
  if (first.bytes.empty()) {
    job.probe.verdict = ProbeVerdict::NoAnswer;
    return;
  }
  if (first.Contains(adapter::EraseQuestion)) {
    job.probe.verdict = ProbeVerdict::AdapterInLoader;
    return;
  }
  StepPause();
  ReplyText model = AskPort(job.handle, adapter::Identify, adapter::TwoAnswers);
  if (!adapter::NamesModel(model.bytes)) {
    job.probe.verdict = ProbeVerdict::AnotherDevice;
    return;
  }
  job.probe.verdict = ProbeVerdict::Adapter;
  job.probe.detail = AnswerLine(model);
}

void ProbeThread(void* raw) {
  ProbeJob& job = *static_cast<ProbeJob*>(raw);
  Converse(job);
  if (!OsLineLost(job.handle)) OsDrainOutput(job.handle);
  OsPurgeInput(job.handle);
  OsClosePort(job.handle);
}

// Opens and configures the port on the caller's thread, so that the ports are taken in
// the order given; false leaves the verdict CannotOpen with the reason.
bool TakePort(ProbeJob& job) {
  if (!OsOpenPort(job.probe.port.c_str(), job.handle, job.probe.detail)) return false;
  LineConfig config{};
  if (OsReadLineConfig(job.handle, config) && OsApplyLine(job.handle, config, adapter::CommandSpeed) &&
      OsSetReaderTimeouts(job.handle))
    return true;
  job.probe.detail = "cannot be set to 38400 bps";
  OsClosePort(job.handle);
  return false;
}

}  // namespace

std::vector<PortProbe> ProbePorts(const std::vector<std::string>& ports) {
  std::vector<ProbeJob> jobs(ports.size());
  for (std::size_t i = 0; i < ports.size(); ++i) {
    ProbeJob& job = jobs[i];
    job.probe.port = ports[i];
    if (!TakePort(job)) continue;
    job.started = OsStartThread(ProbeThread, &job, job.thread);
    if (job.started) continue;
    job.probe.detail = "no thread to probe it";
    OsClosePort(job.handle);
  }
  std::vector<PortProbe> probes;
  for (ProbeJob& job : jobs) {
    if (job.started) {
      OsAwaitThread(job.thread);
      OsReleaseThread(job.thread);
    }
    probes.push_back(job.probe);
    TraceEvent("probe", job.probe.port + ": " + VerdictText(job.probe));
  }
  return probes;
}

bool IsAdapter(const PortProbe& probe) {
  return probe.verdict == ProbeVerdict::Adapter || probe.verdict == ProbeVerdict::AdapterInLoader;
}

std::vector<std::string> AdapterPorts(const std::vector<PortProbe>& probes) {
  std::vector<std::string> found;
  for (const PortProbe& probe : probes)
    if (IsAdapter(probe)) found.push_back(probe.port);
  return found;
}

std::string VerdictText(const PortProbe& probe) {
  switch (probe.verdict) {
    case ProbeVerdict::CannotOpen: return "cannot open: " + probe.detail;
    case ProbeVerdict::NoAnswer: return "no answer";
    case ProbeVerdict::AnotherDevice: return "another device";
    case ProbeVerdict::Adapter: return "adapter: " + probe.detail;
    case ProbeVerdict::AdapterInLoader: return "adapter, its flash loader waiting for an upload";
  }
  return "";
}
