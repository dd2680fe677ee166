/*
 * Finds out which adapter is on a serial port: opens the port, sets the command speed, starts the
 * reader, sends a first probe, then asks for the model and the firmware. The first failure ends
 * the check. Endings reached while the reader runs go through Outcome, which stops it; the result
 * is 0 for the right adapter, else 1.
 */
#include "check_command.h"

#include <cstdio>
#include <string>

#include "adapter_commands.h"
#include "answer_lines.h"
#include "fact_texts.h"
#include "main_window.h"
#include "serial_link.h"
#include "terminal.h"
#include "trace.h"
#include "version_up.h"

// Empty after a run that found the right adapter; CheckCommand clears it first so that no reason
// from an earlier call lingers.
std::string CheckReason;

namespace {

// `traced` is the trace's word for the ending, `reason` the --json record's.
int Outcome(int status, const char* traced, const char* reason) {
  if (SerialPort.LineLost.load()) SayLineLost();
  TraceEvent("outcome", traced);
  CheckReason = reason;
  StopReader();
  return status;
}

// Nothing waits for an answer: the check ends after it.
void ShowBox(Box box) {
  std::printf("%s\n", BoxedText(box).c_str());
  TraceEvent("message", BoxedText(box));
}

int ReportLoaderWaiting(const std::string& port) {
  std::printf(
      "The adapter's flash loader is waiting for an upload: an earlier version-up did not\n"
      "finish, and the adapter has no working firmware until one does. Run\n"
      "  kt90rx-downloader --port %s\n"
      "(without --check) to write the firmware again, and do not unplug the adapter until\n"
      "it has completed.\n",
      port.c_str());
  return Outcome(1, "flash loader waiting", "flash-loader-waiting");
}

// One question a step after the last; without an answer, false with `box` shown.
bool AskStep(const adapter::Command& command, ReplyText& reply, Box box) {
  // Pausing before the question also keeps the first one apart from the probe.
  StepPause();
  if (AskAdapter(command, reply, adapter::TwoAnswers)) return true;
  ShowBox(box);
  return false;
}

int Identify() {
  ReplyText model;
  if (!AskStep(adapter::Identify, model, Box::CheckConnection))
    return Outcome(1, "no answer to AATI2", "no-answer-to-AATI2");
  // Stored and printed before the model is judged, so a wrong adapter's own answer is still shown.
  AdapterModelLine = AnswerLine(model);
  std::printf("model: %s\n", AdapterModelLine.c_str());
  if (!adapter::NamesModel(model.bytes)) {
    ShowBox(Box::WrongModel);
    return Outcome(1, "wrong model", "wrong-model");
  }
  ShowStatus(Step::ModelConfirmed);
  ReplyText info;
  if (!AskStep(adapter::Information, info, Box::CheckPower))
    return Outcome(1, "no answer to AATI5", "no-answer-to-AATI5");
  AdapterFirmwareLine = AnswerLine(info);
  std::printf("firmware: %s\n", AdapterFirmwareLine.c_str());
  return Outcome(0, "right adapter", "");
}

}  // namespace

int CheckCommand(const std::string& port) {
  CheckReason.clear();
  SerialPort.portName = port;
  OpenPort();
  if (!ConfigureLine(adapter::CommandSpeed)) {
    if (!SerialPort.openError.empty())
      ReportOpenError(port, SerialPort.openError);
    else
      std::fprintf(stderr, "kt90rx-downloader: %s cannot be set to %u bps\n", port.c_str(),
                   adapter::CommandSpeed);
    // The reader has not started yet, so the port is closed here and not through Outcome.
    ClosePort();
    TraceEvent("outcome", "line not configured");
    CheckReason = "line-not-configured";
    return 1;
  }
  if (!StartReader()) return 1;
  ReplyText probe;
  AskFirstProbe(probe);
  // Only the erase question ends the check here; any other reply, or none, leaves the verdict to
  // Identify.
  if (probe.Contains(adapter::EraseQuestion)) return ReportLoaderWaiting(port);
  return Identify();
}
