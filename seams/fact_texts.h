// The texts a person sees for each of the core's facts (run_facts.h), taken from the one
// table of texts; every front end, and the tests' fakes, show them through these.
#pragma once

#include <cstdio>
#include <string>

#include "run_facts.h"
#include "texts.h"

constexpr const char* StepText(Step step) {
  switch (step) {
    case Step::Idle: return text::Idle;
    case Step::CheckingPower: return text::CheckingPower;
    case Step::ModelConfirmed: return text::ModelConfirmed;
    case Step::Upgrading: return text::Upgrading;
    case Step::Erasing: return text::Erasing;
    case Step::Uploading: return text::Uploading;
    case Step::UploadDone: return text::UploadDone;
    case Step::CheckingVersion: return text::CheckingVersion;
    case Step::Completed: return text::Completed;
  }
  return "";
}

constexpr const char* BoxText(Box box) {
  switch (box) {
    case Box::WrongModel: return text::WrongModel;
    case Box::CheckConnection: return text::CheckConnection;
    case Box::CheckPower: return text::CheckPower;
    case Box::VersionUnconfirmed: return text::VersionUnconfirmed;
    case Box::ReaderThreadFailed: return text::ReaderThreadFailed;
    case Box::TimerFailed: return text::TimerFailed;
    case Box::AskAbort: return text::AskAbort;
    case Box::Aborted: return text::Aborted;
  }
  return "";
}

// The reader thread's box has always been shown without a caption.
constexpr const char* BoxCaption(Box box) {
  switch (box) {
    case Box::WrongModel: return text::CaptionError;
    case Box::CheckConnection:
    case Box::CheckPower:
    case Box::VersionUnconfirmed: return text::CaptionStatus;
    case Box::ReaderThreadFailed: return "";
    case Box::TimerFailed: return text::CaptionFailed;
    case Box::AskAbort: return text::CaptionAskAbort;
    case Box::Aborted: return text::CaptionAborted;
  }
  return "";
}

// The counter's figures as int, as the window has always printed them.
inline std::string ByteCounterText(const UploadProgress& progress) {
  char counter[100];
  std::snprintf(counter, sizeof counter, text::ByteCounterFormat,
                static_cast<int>(progress.sent), static_cast<int>(progress.total),
                progress.percent);
  return counter;
}

// A box as the trace holds it, and as the Linux program prints it.
inline std::string BoxedText(Box box) {
  return std::string("[") + BoxCaption(box) + "] " + BoxText(box);
}
