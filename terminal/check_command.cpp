/*
 * Sets the port to the command speed, starts the reader and puts the questions in turn, ending at
 * the first one without a usable answer. Once the reader runs, every ending goes through Outcome,
 * which stops it and hands back the exit status. The model and firmware lines stay in
 * AdapterModelLine and AdapterFirmwareLine, where the JSON adapter record picks them up.
 */
#include "check_command.h"

#include <cstdio>
#include <string>

#include "adapter_commands.h"
#include "answer_lines.h"
#include "main_window.h"
#include "serial_link.h"
#include "terminal.h"
#include "texts.h"
#include "trace.h"
#include "version_up.h"

namespace {

// `what` is more than trace text: json_events.cpp compares it with "right adapter" and otherwise
// turns it into the reason word, so rewording one changes the records.
int Outcome(int status, const char* what) {
  if (SerialPort.LineLost.load()) SayLineLost();
  TraceEvent("outcome", what);
  StopReader();
  return status;
}

void ShowBox(const char* text, const char* caption) {
  std::printf("[%s] %s\n", caption, text);
  TraceEvent("message", std::string("[") + caption + "] " + text);
}

int ReportLoaderWaiting(const std::string& port) {
  std::printf(
      "The adapter's flash loader is waiting for an upload: an earlier version-up did not\n"
      "finish, and the adapter has no working firmware until one does. Run\n"
      "  kt90rx-downloader --port %s\n"
      "(without --check) to write the firmware again, and do not unplug the adapter until\n"
      "it has completed.\n",
      port.c_str());
  return Outcome(1, "flash loader waiting");
}

// One question a step after the last; without an answer, false with `box` shown.
bool AskStep(const adapter::Command& command, ReplyText& reply, const char* box) {
  StepPause();
  if (AskAdapter(command, reply, adapter::TwoAnswers)) return true;
  ShowBox(box, text::CaptionStatus);
  return false;
}

int Identify() {
  ReplyText model;
  if (!AskStep(adapter::Identify, model, text::CheckConnection))
    return Outcome(1, "no answer to AATI2");
  AdapterModelLine = AnswerLine(model);
  std::printf("model: %s\n", AdapterModelLine.c_str());
  // The model is checked before AATI5 is asked, so a wrong device never hears the second question.
  if (!adapter::NamesModel(model.bytes)) {
    ShowBox(text::WrongModel, text::CaptionError);
    return Outcome(1, "wrong model");
  }
  ShowStatus(text::ModelConfirmed);
  ReplyText info;
  if (!AskStep(adapter::Information, info, text::CheckPower)) return Outcome(1, "no answer to AATI5");
  AdapterFirmwareLine = AnswerLine(info);
  std::printf("firmware: %s\n", AdapterFirmwareLine.c_str());
  return Outcome(0, "right adapter");
}

}  // namespace

int CheckCommand(const std::string& port) {
  SerialPort.portName = port;
  OpenPort();
  if (!ConfigureLine(adapter::CommandSpeed)) {
    if (!SerialPort.openError.empty())
      ReportOpenError(port, SerialPort.openError);
    else
      std::fprintf(stderr, "kt90rx-downloader: %s cannot be set to %u bps\n", port.c_str(),
                   adapter::CommandSpeed);
    // The reader has not been started yet, so the port is closed here directly instead of through
    // Outcome.
    ClosePort();
    TraceEvent("outcome", "line not configured");
    return 1;
  }
  if (!StartReader()) return 1;
  ReplyText probe;
  AskFirstProbe(probe);
  if (probe.Contains(adapter::EraseQuestion)) return ReportLoaderWaiting(port);
  return Identify();
}
