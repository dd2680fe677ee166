// The front end of the tests' virtual world: the main window and the upload window with
// its timers, its boxes answered at once by a script, every text and time recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FrontEndScript {
  // Once the overall bar shows this much, the user presses Esc (or the close box);
  // -1: never.
  int escapeAtPercent = -1;
  bool closeBoxInstead = false;
  bool answerYes = true;  // to the abort question
  // The timer of this number (0 the first) is armed for this much more than asked.
  int bentTimer = -1;
  int timerDeltaMs = 0;
  // This long after the upload window opened, the user presses Esc; -1: never.
  int escapeAfterMs = -1;
};

struct TimerEvent {
  std::int64_t armedAtNs;
  std::uint32_t ms;
  std::int64_t firedAtNs;  // -1: not fired
  bool stopped;
};

struct FrontEndRecord {
  FrontEndScript script;
  std::string selectedPort;
  std::vector<std::string> statuses;
  std::vector<std::int64_t> statusAtNs;  // when each status was shown
  std::vector<std::string> messages;  // "caption|text", main and upload window alike
  int questions = 0;
  bool versionUpDisabled = false;
  std::int64_t versionUpDisabledAtNs = -1;
  long writesAtAnswer = -1;  // the tool's writes when the abort question was answered
  // The upload window.
  bool windowOpen = false;
  std::int64_t windowOpenedAtNs = -1;
  std::int64_t windowClosedAtNs = -1;
  std::int64_t stopAtNs = -1;  // the pause before the close began
  std::vector<TimerEvent> timers;
  bool keyPressed = false;
  int partBar = 0;
  int overallBar = 0;
  int partSteps = 0;                    // the part bar's steps since its last reset
  std::vector<int> overallAtReset;      // the overall bar when each part bar was reset
  std::vector<int> partStepsPerImage;   // the part bar's steps before each reset
  std::vector<std::string> uploadStatuses;
  std::vector<std::int64_t> uploadStatusAtNs;
  std::string uploadStatus;
  std::string counter;
  std::vector<std::string> counters;  // every text the counter showed, in order
};

extern FrontEndRecord FrontEnd;

// A box as FrontEndRecord::messages holds it.
std::string BoxText(const char* caption, const char* text);

// A fresh front end that follows `script`.
void StartFrontEnd(const FrontEndScript& script, const std::string& port);
