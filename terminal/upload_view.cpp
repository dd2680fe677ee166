#include "upload_view.h"

#include <cstdio>

namespace {

constexpr int BarWidth = 40;
// The status line, the part bar, the counter, the overall bar and the keys' line.
constexpr int ViewLines = 5;
constexpr const char* KeysLine = "Esc or Ctrl-C: stop the upload (you are asked first)";
bool Drawn = false;
bool QuestionOpen = false;
int LastPrintedOverall = -1;
std::string LastPrintedStatus;
std::string LastCounter;

std::string Bar(int position) {
  int filled = position * BarWidth / 100;
  std::string bar = "[";
  bar.append(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(BarWidth - filled), '.');
  bar += "]";
  return bar;
}

void DrawInPlace(const UploadViewRecord& view) {
  // Back to the first of the view's lines, each cleared before it is written again. Under
  // an open question the cursor is kept (ESC 7, ESC 8) where the answer is typed; the
  // view's last line feed lands on the question's line and scrolls nothing.
  if (QuestionOpen) std::printf("\x1b" "7");
  if (Drawn) std::printf("\x1b[%dF", ViewLines);
  std::printf("\x1b[2K%s\n\x1b[2Kデータ送信 %s %3d\n\x1b[2K%s\n\x1b[2K進行状況 %s %3d\n\x1b[2K%s\n",
              view.status.c_str(), Bar(view.partBar).c_str(), view.partBar,
              view.counter.c_str(), Bar(view.overallBar).c_str(), view.overallBar, KeysLine);
  if (QuestionOpen) std::printf("\x1b" "8");
  Drawn = true;
}

// A line for each new status text and each step of the overall bar: about a hundred lines
// for a whole upload, which a log can keep.
void DrawLines(const UploadViewRecord& view) {
  if (view.status != LastPrintedStatus) {
    std::printf("%s\n", view.status.c_str());
    LastPrintedStatus = view.status;
  }
  // The counter text follows the overall bar's step: print once it says the new figure.
  bool counterChanged = view.counter != LastCounter;
  LastCounter = view.counter;
  if (counterChanged && view.overallBar != LastPrintedOverall) {
    std::printf("進行状況 %3d | データ送信 %3d |%s\n", view.overallBar, view.partBar,
                view.counter.c_str());
    LastPrintedOverall = view.overallBar;
  }
}

}  // namespace

void DrawUploadView(const UploadViewRecord& view, bool inPlace) {
  if (inPlace)
    DrawInPlace(view);
  else
    DrawLines(view);
  std::fflush(stdout);
}

void EndUploadView() {
  Drawn = false;
  QuestionOpen = false;
  LastPrintedOverall = -1;
  LastPrintedStatus.clear();
  LastCounter.clear();
  std::fflush(stdout);
}

void ShowQuestionUnderView(const UploadViewRecord& view, const std::string& question) {
  // A question asked before anything was drawn gets the view above it all the same, so
  // that the view's later redraws have their lines.
  if (!Drawn) DrawInPlace(view);
  std::printf("%s", question.c_str());
  QuestionOpen = true;
  std::fflush(stdout);
}

void CloseQuestionUnderView(bool yes) {
  QuestionOpen = false;
  if (yes) {
    std::printf("y\n");
    EndUploadView();
    return;
  }
  std::printf("\r\x1b[2K");
  std::fflush(stdout);
}
