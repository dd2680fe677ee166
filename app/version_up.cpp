#include "version_up.h"

#include "adapter_commands.h"
#include "answer_lines.h"
#include "main_window.h"
#include "os_thread.h"
#include "serial_link.h"
#include "texts.h"
#include "upload_engine.h"

bool LoaderAlreadyActive = false;
std::string AdapterModelLine;
std::string AdapterFirmwareLine;

namespace {

bool CommandRunning = false;

constexpr std::uint32_t StepPauseMs = 1000;

void Send(const adapter::Command& command) { SendBytes(command.bytes, command.count); }

bool Ask(const adapter::Command& command, ReplyText& reply, int answers) {
  Send(command);
  return AwaitReply(reply, adapter::ReplySeconds, answers);
}

bool PreparePort() {
  if (!SerialPort.PortOpen) {
    std::string name;
    if (SelectedPortName(name)) SerialPort.portName = name;
    OpenPort();
  }
  if (!ConfigureLine(adapter::CommandSpeed)) {
    ClosePort();
    return false;
  }
  return StartReader();
}

// "AATI2\r" with its model check, and the one retry after the box.
bool IdentifyAdapter(ReplyText& reply) {
  OsSleep(StepPauseMs);
  if (Ask(adapter::Identify, reply, adapter::TwoAnswers)) {
    AdapterModelLine = AnswerLine(reply);
    if (reply.Contains(adapter::ModelFamily) || reply.Contains(adapter::ModelPhs)) {
      ShowStatus(text::ModelConfirmed);
      return true;
    }
    ShowMessage(text::WrongModel, text::CaptionError);
    StopReader();
    return false;
  }
  ShowMessage(text::CheckConnection, text::CaptionStatus);
  if (!Ask(adapter::Identify, reply, adapter::TwoAnswers)) {
    StopReader();
    return false;
  }
  AdapterModelLine = AnswerLine(reply);
  ShowStatus(text::ModelConfirmed);
  return true;
}

bool ReadInformation() {
  ReplyText info;
  OsSleep(StepPauseMs);
  if (Ask(adapter::Information, info, adapter::TwoAnswers)) {
    AdapterFirmwareLine = AnswerLine(info);
    return true;
  }
  ShowMessage(text::CheckPower, text::CaptionStatus);
  if (Ask(adapter::Information, info, adapter::TwoAnswers)) {
    AdapterFirmwareLine = AnswerLine(info);
    return true;
  }
  StopReader();
  return false;
}

// The first half: probe, identify and raise the line speed. False ends the command.
bool CheckAdapter() {
  if (!PreparePort()) return false;
  PauseTenths(8);
  ShowStatus(text::CheckingPower);
  ReplyText reply;
  Ask(adapter::Probe, reply, adapter::OneAnswer);
  LoaderAlreadyActive = reply.Contains(adapter::EraseQuestion);
  if (!LoaderAlreadyActive) {
    if (!IdentifyAdapter(reply) || !ReadInformation()) return false;
    OsSleep(StepPauseMs);
    if (!ConfigureLine(adapter::UploadSpeed)) {
      ClosePort();
      return false;
    }
  }
  ShowStatus(text::Upgrading);
  return true;
}

// The second half: the upload window, then the factory-settings check.
void UploadAndConfirm() {
  // A window that could not be created ran no upload, whatever UploadPhase held before.
  if (!RunUploadWindow() || UploadPhase.load() != PhaseFinished) return;
  ShowStatus(text::CheckingVersion);
  if (!ConfigureLine(adapter::CommandSpeed)) {
    ClosePort();
    return;
  }
  OsSleep(StepPauseMs);
  PauseTenths(20);
  ClearQueue();
  ReplyText reply;
  if (Ask(adapter::FactoryReset, reply, adapter::TwoAnswers)) {
    OsSleep(100);
    ShowStatus(text::Completed);
    DisableVersionUp();
    return;
  }
  ShowMessage(text::VersionUnconfirmed, text::CaptionStatus);
  StopReader();
}

}  // namespace

void VersionUpCommand() {
  if (CommandRunning) return;
  CommandRunning = true;
  // An aborted upload's worker may still be pausing; it must not touch the port or the
  // queue of this command.
  WaitForUploadWorker();
  if (CheckAdapter()) UploadAndConfirm();
  CommandRunning = false;
}

bool VersionUpRunning() { return CommandRunning; }

void QuitCommand() {
  WaitForUploadWorker();
  StopReader();
}
