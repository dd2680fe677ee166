// How the Linux program draws the upload window: status text, two bars and the byte
// counter, redrawn in place on a terminal, as plain lines otherwise.
#pragma once

#include <string>

struct UploadViewRecord {
  std::string status;
  std::string counter;
  int partBar = 0;
  int overallBar = 0;
};

void DrawUploadView(const UploadViewRecord& view, bool inPlace);
// Leaves the drawing area so that later output starts on a fresh line.
void EndUploadView();

// The abort question on a terminal, written on the line under the view. Until it is
// closed the view is redrawn above it, never over it: the person reads the question while
// the upload goes on.
void ShowQuestionUnderView(const UploadViewRecord& view, const std::string& question);
// Answered yes: the question and its answer stay and the view ends there. Answered no, or
// left unanswered by a window that closed: the question's line is cleared and the view
// goes on where it was.
void CloseQuestionUnderView(bool yes);
