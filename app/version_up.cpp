#include "version_up.h"

#include "adapter_commands.h"
#include "answer_lines.h"
#include "main_window.h"
#include "os_thread.h"
#include "serial_link.h"
#include "upload_engine.h"

std::string AdapterModelLine;
std::string AdapterFirmwareLine;

namespace {

bool CommandRunning = false;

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
  StepPause();
  if (AskAdapter(adapter::Identify, reply, adapter::TwoAnswers)) {
    AdapterModelLine = AnswerLine(reply);
    if (adapter::NamesModel(reply.bytes)) {
      ShowStatus(Step::ModelConfirmed);
      return true;
    }
    ShowMessage(Box::WrongModel);
    StopReader();
    return false;
  }
  ShowMessage(Box::CheckConnection);
  if (!AskAdapter(adapter::Identify, reply, adapter::TwoAnswers)) {
    StopReader();
    return false;
  }
  AdapterModelLine = AnswerLine(reply);
  ShowStatus(Step::ModelConfirmed);
  return true;
}

// "AATI5\r"; its answer is kept as the adapter's firmware line.
bool AskInformation(ReplyText& info) {
  if (!AskAdapter(adapter::Information, info, adapter::TwoAnswers)) return false;
  AdapterFirmwareLine = AnswerLine(info);
  return true;
}

bool ReadInformation() {
  ReplyText info;
  StepPause();
  if (AskInformation(info)) return true;
  ShowMessage(Box::CheckPower);
  if (AskInformation(info)) return true;
  StopReader();
  return false;
}

// The first half: probe, identify and raise the line speed. False ends the command.
bool CheckAdapter() {
  if (!PreparePort()) return false;
  ReplyText reply;
  AskFirstProbe(reply);
  // A loader that already waits (an update cut earlier) takes the images at the command speed.
  bool loaderAlreadyActive = reply.Contains(adapter::EraseQuestion);
  if (!loaderAlreadyActive) {
    if (!IdentifyAdapter(reply) || !ReadInformation()) return false;
    StepPause();
    if (!ConfigureLine(adapter::UploadSpeed)) {
      ClosePort();
      return false;
    }
  }
  ShowStatus(Step::Upgrading);
  return true;
}

// The second half: the upload window, then the factory-settings check.
void UploadAndConfirm() {
  // A window that could not be created ran no upload, whatever UploadPhase held before.
  if (!RunUploadWindow() || UploadPhase.load() != PhaseFinished) return;
  ShowStatus(Step::CheckingVersion);
  if (!ConfigureLine(adapter::CommandSpeed)) {
    ClosePort();
    return;
  }
  StepPause();
  PauseTenths(20);
  ClearQueue();
  ReplyText reply;
  if (AskAdapter(adapter::FactoryReset, reply, adapter::TwoAnswers)) {
    OsSleep(100);
    ShowStatus(Step::Completed);
    DisableVersionUp();
    return;
  }
  ShowMessage(Box::VersionUnconfirmed);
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
