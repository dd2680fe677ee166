// What the core tells its front ends of a run, as facts: the step it has come to, the box
// it shows and the answer given, how far the upload has got. A front end shows the texts
// for them (fact_texts.h); whatever reads a run back (the Linux program's --json records,
// its station) reads these, so that a changed text changes nothing but what is shown.
#pragma once

#include <cstddef>

// The status lines, the main window's and the upload window's, in the order a run comes
// to them.
enum class Step {
  Idle,
  CheckingPower,
  ModelConfirmed,
  Upgrading,
  Erasing,
  Uploading,
  UploadDone,
  CheckingVersion,
  Completed,
};

// The boxes the core shows; AskAbort is the upload window's Yes/No question.
enum class Box {
  WrongModel,
  CheckConnection,
  CheckPower,
  VersionUnconfirmed,
  ReaderThreadFailed,
  TimerFailed,
  AskAbort,
  Aborted,
};

enum class BoxAnswer { Ok, Yes, No };

// What the byte counter says, each time the part bar steps.
struct UploadProgress {
  std::size_t sent = 0;   // bytes of the set consumed so far
  std::size_t total = 0;  // bytes of the whole set
  int part = 0;           // the image being sent, 1 to parts
  int parts = 0;
  int percent = 0;  // the overall bar's position
};
