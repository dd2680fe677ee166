#include "conversation_rules.h"

#include <algorithm>
#include <set>

#include "hex_record.h"

namespace {

constexpr unsigned CommandSpeed = 38400;
constexpr unsigned UploadSpeed = 115200;
// Judged on the real clock, where a stalled simulator stamps a byte late and the pause
// after it looks short, a wait is owed nine tenths of its span and has no upper bound:
// how long each wait takes is judged exactly in the tests' virtual world.
constexpr long long RealClockShareOwed = 9;  // tenths

// Exact judging: what a wait may exceed its due by, in microseconds: a byte's wire time
// each way and a spinning pause's last millisecond.
constexpr long long ExactLatencyUs = 2000;

constexpr long long FirstProbePauseMs = 800;
constexpr long long ReplyTimeoutMs = 4000;
constexpr long long ProbePauseMs = 1000;
constexpr long long AnswerPauseMs = 1000;
constexpr long long UploadPauseMs = 1000;
constexpr long long FinalCheckPauseMs = 1000 + 2000;
// Between the last line and the switch back: the upload window's next timer tick, its
// closing timer and its pause before it closes.
constexpr long long WindowClosingMs = 300 + 3000 + 1000;

const char* const Commands[] = {"AATE", "AATI2", "AATI5", "AAT*VER2", "AAT&F&WI5"};

enum class Prompt { None, Erase, Select, Upload };

struct Walk {
  Walk(const ConversationLog& log, const ConversationExpectations& wanted, ConversationVerdict& out)
      : talk(log), expect(wanted), verdict(out) {}
  const ConversationLog& talk;
  const ConversationExpectations& expect;
  ConversationVerdict& verdict;
  // What the adapter said last, and what it asked last.
  int newestSaid = -1;
  int saidSincePrevious = -1;
  int newestPrompt = -1;
  Prompt prompt = Prompt::None;
  int part = -1;
  int answeredUpTo = -1;  // the newest prompt when the previous answer came
  // The tool's side.
  int previous = -1;
  std::string lastCommand;
  bool loaderActive = false;
  bool partDone[PartCount] = {};
  int selectedBy[PartCount] = {-1, -1, -1, -1, -1, -1};
  std::vector<std::string> lines[PartCount];
  long lineFeeds = 0;
  long wrongSpeedLines = 0;
  std::string firstWrongSpeedLine;
  long linesBeforeRequest = 0;
  int erasures = 0;
  int loaderEntries = 0;
  int finalChecks = 0;
};

const ToolUtterance& Tool(const Walk& walk, int i) { return walk.talk.tool[i]; }

void Problem(Walk& walk, const std::string& text) { walk.verdict.problems.push_back(text); }

std::string Shown(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "?";
    }
  }
  return "\"" + out + "\"";
}

std::string WithoutLineFeeds(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
  return text;
}

bool IsCommand(const std::string& text) {
  for (const char* command : Commands) {
    if (text == command) return true;
  }
  return false;
}

bool AllPartsDone(const Walk& walk) {
  return std::all_of(std::begin(walk.partDone), std::end(walk.partDone), [](bool b) { return b; });
}

bool Receiving(const Walk& walk) {
  return walk.prompt == Prompt::Upload && walk.part >= 0 && !walk.partDone[walk.part];
}

unsigned LoaderSpeed(const Walk& walk) { return walk.loaderActive ? CommandSpeed : UploadSpeed; }

// --- the adapter's words ---------------------------------------------------------------

void HearAdapter(Walk& walk, int said) {
  const std::string& text = walk.talk.adapter[said].opening;
  walk.newestSaid = said;
  walk.saidSincePrevious = said;
  if (text.find("Y or N") != std::string::npos) {
    walk.prompt = Prompt::Erase;
  } else if (text.find("Y or S ?") != std::string::npos) {
    walk.prompt = Prompt::Select;
    for (int k = 0; k < PartCount; ++k) {
      if (text.find(PartNames[k]) != std::string::npos) walk.part = k;
    }
  } else if (text.find("--> Please UPLOAD") != std::string::npos) {
    walk.prompt = Prompt::Upload;
  } else {
    return;
  }
  walk.newestPrompt = said;
}

// --- pauses ------------------------------------------------------------------------------

long long Unit(const Walk& walk) { return walk.expect.microseconds ? 1000 : 1; }

std::string InMs(const Walk& walk, long long value) {
  if (!walk.expect.microseconds) return std::to_string(value);
  std::string thousandths = std::to_string(1000 + (value < 0 ? -value : value) % 1000).substr(1);
  return (value < 0 ? "-" : "") + std::to_string((value < 0 ? -value : value) / 1000) + "." + thousandths;
}

// A wait measured from `from` to the next utterance's start, owed until `due`; `extra` is
// what it may take beyond that on top of the wire's latency, judged exactly only; -1: no
// upper bound.
void JudgeWait(Walk& walk, const std::string& name, long long from, const ToolUtterance& next,
               long long due, long long extra) {
  long long unit = Unit(walk);
  bool exact = walk.expect.exact;
  long long least = exact ? due - from : (due - from) * RealClockShareOwed / 10;
  long long most = extra < 0 || !exact ? -1 : due - from + extra * unit + ExactLatencyUs;
  long long measured = next.startMs - from;
  walk.verdict.pauses.push_back({name, measured, least, most});
  if (measured >= least && (most < 0 || measured <= most)) return;
  Problem(walk, "pause " + name + ": " + InMs(walk, measured) + " ms, wanted " + InMs(walk, least) +
                    (most < 0 ? " or more" : " to " + InMs(walk, most)) + " ms");
}

// The tool owes `before` after its previous utterance, then (when `waits`) waits for the
// adapter's words `awaited` (-1: they never came), then owes `after`.
void MeasurePause(Walk& walk, const std::string& name, const ToolUtterance& next, bool waits,
                  int awaited, long long before, long long after, long long allowance) {
  const ToolUtterance& last = Tool(walk, walk.previous);
  long long due = last.endMs + before * Unit(walk);
  long long sentMs = awaited >= 0 ? walk.talk.adapter[awaited].sentMs : -1;
  if (waits && sentMs >= 0) due = std::max(due, sentMs);
  due += after * Unit(walk);
  JudgeWait(walk, name, last.endMs, next, due, waits && sentMs < 0 ? -1 : allowance);
}

// Exact judging only: the waits that start where the adapter cannot see them.
void MeasureExactWaits(Walk& walk, const std::string& command, const ToolUtterance& next) {
  if (!walk.expect.exact) return;
  long long unit = Unit(walk);
  if (walk.previous < 0 && walk.expect.portOpenedAt >= 0) {
    JudgeWait(walk, "before the first probe", walk.expect.portOpenedAt, next,
              walk.expect.portOpenedAt + FirstProbePauseMs * unit, 0);
  } else if (walk.previous >= 0 && command == walk.lastCommand &&
             (command == "AATI2" || command == "AATI5") && walk.saidSincePrevious < 0) {
    // A retry after the reply's time-out and the box, which the world answers at once.
    const ToolUtterance& last = Tool(walk, walk.previous);
    JudgeWait(walk, "before retrying " + command, last.startMs, next,
              last.startMs + ReplyTimeoutMs * unit, 0);
  } else if (command == "AAT&F&WI5" && AllPartsDone(walk) && walk.expect.windowClosedAt >= 0) {
    JudgeWait(walk, "after the upload window closed, before the final check",
              walk.expect.windowClosedAt, next,
              walk.expect.windowClosedAt + FinalCheckPauseMs * unit, 0);
  }
}

// --- rules for commands -------------------------------------------------------------------

// Each command comes after the one that leads to it; a probe starts the check over.
bool CommandInOrder(const Walk& walk, const std::string& command) {
  const std::string& last = walk.lastCommand;
  if (command == "AATE") return !AllPartsDone(walk);
  if (command == "AATI2") return last == "AATE" || last == "AATI2";
  if (command == "AATI5") return last == "AATI2" || last == "AATI5";
  if (command == "AAT*VER2") return last == "AATI5" || (last == "AATE" && walk.loaderActive);
  return AllPartsDone(walk) && walk.finalChecks == 0;
}

unsigned CommandSpeedWanted(const Walk& walk, const std::string& command) {
  if (command == "AAT*VER2") return LoaderSpeed(walk);
  return CommandSpeed;
}

void CommandPause(Walk& walk, const std::string& command, const ToolUtterance& next) {
  if (walk.previous < 0) {
    MeasureExactWaits(walk, command, next);
    return;
  }
  const std::string& last = walk.lastCommand;
  int answer = walk.saidSincePrevious;
  if (command == "AATI2" && last == "AATE" && !walk.loaderActive) {
    MeasurePause(walk, "before AATI2", next, true, answer, 0, ProbePauseMs, 0);
  } else if (command == "AATI5" && last == "AATI2") {
    MeasurePause(walk, "before AATI5", next, true, answer, 0, ProbePauseMs, 0);
  } else if (command == "AAT*VER2" && last == "AATI5") {
    MeasurePause(walk, "before the speed switch", next, true, answer, 0, ProbePauseMs, 0);
  } else if (command == "AAT&F&WI5" && AllPartsDone(walk)) {
    MeasurePause(walk, "before the final check", next, false, -1, FinalCheckPauseMs, 0,
                 WindowClosingMs);
  }
  MeasureExactWaits(walk, command, next);
}

void TakeCommand(Walk& walk, const std::string& command, const ToolUtterance& said) {
  if (Receiving(walk)) {
    Problem(walk, command + " came while the loader awaited " + PartNames[walk.part] + "'s lines");
  } else if (!CommandInOrder(walk, command)) {
    Problem(walk, command + " out of order" +
                      (walk.lastCommand.empty() ? "" : " (after " + walk.lastCommand + ")"));
  }
  if (said.speed != CommandSpeedWanted(walk, command) || said.mixedSpeeds) {
    Problem(walk, command + " at " + std::to_string(said.speed) + " bps, wanted " +
                      std::to_string(CommandSpeedWanted(walk, command)) + " bps");
  }
  CommandPause(walk, command, said);
  if (command == "AATE") walk.loaderActive = false;
  if (command == "AAT*VER2") ++walk.loaderEntries;
  if (command == "AAT&F&WI5") ++walk.finalChecks;
  walk.lastCommand = command;
}

// The first probe's answer tells whether the loader was waiting already.
void NoteProbeAnswer(Walk& walk) {
  if (walk.lastCommand == "AATE" && walk.prompt == Prompt::Erase && walk.newestPrompt >= 0 &&
      walk.newestPrompt == walk.saidSincePrevious) {
    walk.loaderActive = true;
  }
}

// --- rules for the loader's answers -------------------------------------------------------

// An answer is in order when a question it answers had left before its first byte.
bool AnswerInOrder(const Walk& walk, const ToolUtterance& said) {
  for (int i = said.saidBefore; i > walk.answeredUpTo && i >= 0; --i) {
    const std::string& text = walk.talk.adapter[i].opening;
    const char* wanted = walk.prompt == Prompt::Erase ? "Y or N" : "Y or S ?";
    if (text.find(wanted) != std::string::npos) return true;
  }
  return false;
}

std::string QuestionName(const Walk& walk) {
  if (walk.prompt == Prompt::Erase) return "the erase question";
  return std::string("the question for ") + PartNames[walk.part];
}

void AnswerPause(Walk& walk, const ToolUtterance& said) {
  if (walk.prompt != Prompt::Select || walk.part != 0 || walk.previous < 0) return;
  if (!Tool(walk, walk.previous).takenAsAnswer) return;
  MeasurePause(walk, "after the erase answer", said, true, walk.newestPrompt, AnswerPauseMs, 0, 0);
}

void TakeAnswer(Walk& walk, const ToolUtterance& said, int index) {
  char answer = said.text.empty() ? '?' : said.text.back();
  std::string name = QuestionName(walk);
  if (!AnswerInOrder(walk, said))
    Problem(walk, "\"" + std::string(1, answer) + "\" to " + name + " before it was asked");
  if (WithoutLineFeeds(said.text).size() != 1)
    Problem(walk, "stray bytes before the answer to " + name + ": " + Shown(said.text));
  if (said.speed != LoaderSpeed(walk)) {
    Problem(walk, "the answer to " + name + " at " + std::to_string(said.speed) + " bps, wanted " +
                      std::to_string(LoaderSpeed(walk)) + " bps");
  }
  AnswerPause(walk, said);
  if (walk.prompt == Prompt::Erase) {
    if (answer == 'Y') ++walk.erasures;
    if (answer != 'Y')
      Problem(walk, "the erase question answered \"" + std::string(1, answer) + "\"");
  } else {
    if (answer == 'Y') walk.selectedBy[walk.part] = index;
    if (answer != 'Y')
      Problem(walk, std::string(PartNames[walk.part]) + " answered \"" + std::string(1, answer) +
                        "\", not selected");
    if (answer == 'S') walk.partDone[walk.part] = true;
  }
  walk.answeredUpTo = walk.newestPrompt;
}

// --- rules for image lines ----------------------------------------------------------------

void LinePause(Walk& walk, const ToolUtterance& said) {
  int k = walk.part;
  if (!walk.lines[k].empty() || walk.selectedBy[k] < 0 || walk.previous != walk.selectedBy[k])
    return;
  MeasurePause(walk, std::string("after selecting ") + PartNames[k] + ", before its first line",
               said, true, walk.newestPrompt, AnswerPauseMs, UploadPauseMs, 0);
}

void TakeLine(Walk& walk, const ToolUtterance& said) {
  int k = walk.part;
  if (said.saidBefore < walk.newestPrompt) ++walk.linesBeforeRequest;
  if (said.speed != LoaderSpeed(walk) || said.mixedSpeeds) {
    if (walk.wrongSpeedLines++ == 0) {
      walk.firstWrongSpeedLine = std::string(PartNames[k]) + " line " +
                                 std::to_string(walk.lines[k].size() + 1) + " at " +
                                 std::to_string(said.speed) + " bps";
    }
  }
  LinePause(walk, said);
  walk.lines[k].push_back(said.text);
  walk.verdict.lastImageLineMs = said.endMs;
  HexRecord record;
  if (ParseHexRecord(said.text.data(), said.text.size(), record) == RecordVerdict::End) {
    walk.partDone[k] = true;
  }
}

// --- each utterance of the tool -----------------------------------------------------------

void HearTool(Walk& walk, int index) {
  const ToolUtterance& said = Tool(walk, index);
  walk.lineFeeds += std::count(said.text.begin(), said.text.end(), '\n');
  std::string text = WithoutLineFeeds(said.text);
  bool imageLine = Receiving(walk) && !IsCommand(text) && said.endedByReturn;
  if (!imageLine && AllPartsDone(walk) && !(text == "AAT&F&WI5" && walk.finalChecks == 0)) {
    Problem(walk, Shown(said.text) + " after the sixth part");
  }
  if (said.takenAsAnswer) {
    TakeAnswer(walk, said, index);
  } else if (imageLine) {
    TakeLine(walk, said);
  } else if (said.endedByReturn && IsCommand(text)) {
    TakeCommand(walk, text, said);
  } else if (!text.empty()) {
    Problem(walk, "bytes the adapter did not ask for: " + Shown(said.text));
  }
  if (!imageLine) walk.verdict.outsideImages.push_back(index);
  walk.previous = index;
  walk.saidSincePrevious = -1;
}

// --- rules over the whole run -------------------------------------------------------------

void ImageLinesAsInTheImages(Walk& walk) {
  for (int k = 0; k < PartCount; ++k) {
    const std::vector<std::string>& got = walk.lines[k];
    std::string name = PartNames[k];
    if (walk.expect.images == nullptr) {
      std::set<std::string> seen;
      for (std::size_t i = 0; i < got.size(); ++i) {
        if (!seen.insert(got[i]).second)
          Problem(walk, name + " line " + std::to_string(i + 1) + " repeats an earlier line");
      }
      continue;
    }
    const std::vector<std::string>& wanted = walk.expect.images[k];
    auto differ = std::mismatch(got.begin(), got.end(), wanted.begin(), wanted.end());
    std::size_t at = static_cast<std::size_t>(differ.first - got.begin());
    if (at < got.size() && at < wanted.size()) {
      Problem(walk, name + " line " + std::to_string(at + 1) + " is " + Shown(got[at]) +
                        ", not the image's line " + std::to_string(at + 1));
    } else if (got.size() > wanted.size()) {
      Problem(walk, name + ": " + std::to_string(got.size() - wanted.size()) +
                        " lines more than the image");
    } else if (got.size() < wanted.size()) {
      Problem(walk, name + ": " + std::to_string(got.size()) + " of " +
                        std::to_string(wanted.size()) + " lines received");
    }
  }
}

void LinesEndWithCarriageReturnAlone(Walk& walk) {
  if (walk.lineFeeds > 0)
    Problem(walk, std::to_string(walk.lineFeeds) +
                      " line feeds sent (lines end with a carriage return alone)");
}

void LinesAtTheLoaderSpeed(Walk& walk) {
  if (walk.wrongSpeedLines > 0)
    Problem(walk, std::to_string(walk.wrongSpeedLines) +
                      " image lines not at the loader's speed (first: " + walk.firstWrongSpeedLine +
                      ")");
  if (walk.linesBeforeRequest > 0)
    Problem(walk,
            std::to_string(walk.linesBeforeRequest) + " image lines before \"--> Please UPLOAD\"");
}

void OnceOnly(Walk& walk) {
  if (walk.erasures > 1)
    Problem(walk, "the flash erased " + std::to_string(walk.erasures) + " times");
  if (walk.loaderEntries > 1)
    Problem(walk, "the loader entered " + std::to_string(walk.loaderEntries) + " times");
  if (walk.finalChecks > 1)
    Problem(walk, "the final check sent " + std::to_string(walk.finalChecks) + " times");
}

void FinalCheckWhenExpected(Walk& walk) {
  if (walk.expect.finalCheck && walk.finalChecks == 0) Problem(walk, "no final check");
}

}  // namespace

ConversationVerdict JudgeConversation(const ConversationLog& talk,
                                      const ConversationExpectations& expect) {
  ConversationVerdict verdict;
  Walk walk(talk, expect, verdict);
  for (const ConversationEntry& entry : talk.order) {
    if (entry.byTool) {
      HearTool(walk, entry.index);
    } else {
      HearAdapter(walk, entry.index);
      NoteProbeAnswer(walk);
    }
  }
  ImageLinesAsInTheImages(walk);
  LinesEndWithCarriageReturnAlone(walk);
  LinesAtTheLoaderSpeed(walk);
  OnceOnly(walk);
  FinalCheckWhenExpected(walk);
  if (talk.overflowed) Problem(walk, "the conversation ran longer than the simulator keeps");
  return verdict;
}
