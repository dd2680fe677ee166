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
