/*
 * Judges a finished conversation by walking the log's entries in order through one Judge, which
 * remembers the adapter's last question, the part in hand and the tool's last utterance. Adapter
 * entries only move that state; tool entries are sorted into answers, image lines and commands,
 * and held to rules of order, speed and pause. A breach becomes a line of text in the verdict and
 * the walk goes on. Rules on totals and on image contents run after the walk, when the counts are
 * full.
 */
#include "conversation_rules.h"

#include <algorithm>
#include <set>

#include "hex_record.h"
#include "line_speeds.h"

namespace {

// Judged on the real clock, where a stalled simulator stamps a byte late and the pause
// after it looks short, a wait is owed nine tenths of its span and has no upper bound:
// how long each wait takes is judged exactly in the tests' virtual world.
constexpr long long RealClockShareOwed = 9;  // tenths

// Exact judging: what a wait may exceed its due by, in microseconds: a byte's wire time
// each way and a spinning pause's last millisecond.
constexpr long long ExactLatencyUs = 2000;

// Milliseconds whatever the log's clock; UnitsPerMs scales them before they are added to its
// times.
constexpr long long FirstProbePauseMs = 800;
constexpr long long ReplyTimeoutMs = 4000;
constexpr long long ProbePauseMs = 1000;
constexpr long long AnswerPauseMs = 1000;
constexpr long long UploadPauseMs = 1000;
constexpr long long FinalCheckPauseMs = 1000 + 2000;
// Between the last line and the switch back: the upload window's next timer tick, its
// closing timer and its pause before it closes.
constexpr long long WindowClosingMs = 300 + 3000 + 1000;

// A command added here needs its own line in CommandInOrder, whose last line takes whatever it has
// not named for the final check.
const char* const Commands[] = {"AATE", "AATI2", "AATI5", "AAT*VER2", "AAT&F&WI5"};

enum class Prompt { None, Erase, Select, Upload };

// The state carried from entry to entry. `saidSincePrevious`, `newestPrompt` and `answeredUpTo`
// are indices into talk.adapter, `previous` and `selectedBy` into talk.tool; -1 means none.
struct Judge {
  Judge(const ConversationLog& log, const ConversationExpectations& wanted,
        ConversationVerdict& out)
      : talk(log), expect(wanted), verdict(out) {}
  const ConversationLog& talk;
  const ConversationExpectations& expect;
  ConversationVerdict& verdict;
  // What the adapter said last, and what it asked last.
  int newestSaid = -1;
  // Set back to -1 after each utterance of the tool, so it is still -1 when a command got no
  // answer.
  int saidSincePrevious = -1;
  int newestPrompt = -1;
  Prompt prompt = Prompt::None;
  int part = -1;
  // Questions up to this one are spent: a second answer to the same question is out of order.
  int answeredUpTo = -1;  // the newest prompt when the previous answer came
  // The tool's side.
  int previous = -1;
  std::string lastCommand;
  // True when a probe was met by the erase question; the loader's speed and the order of commands
  // depend on it.
  bool loaderActive = false;
  bool partDone[PartCount] = {};
  // One -1 for each part. Were PartCount to grow, the slots not listed would start at 0 and point
  // at the tool's first utterance.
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

const ToolUtterance& Tool(const Judge& judge, int i) { return judge.talk.tool[i]; }

void Problem(Judge& judge, const std::string& text) { judge.verdict.problems.push_back(text); }

// Keeps problem texts to one printable line: a line feed, an A and a GarbageByte come out as
// "\nA?".
std::string QuotedAscii(const std::string& text) {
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

bool AllPartsDone(const Judge& judge) {
  return std::all_of(std::begin(judge.partDone), std::end(judge.partDone),
                     [](bool b) { return b; });
}

// The prompt stays at Upload after a part's last line, so it takes `partDone` as well to tell that
// the loader wants no more.
bool Receiving(const Judge& judge) {
  return judge.prompt == Prompt::Upload && judge.part >= 0 && !judge.partDone[judge.part];
}

// A loader found running already is spoken to at the command speed; one entered by AAT*VER2 is
// expected at the upload speed.
unsigned LoaderSpeed(const Judge& judge) { return judge.loaderActive ? CommandSpeed : UploadSpeed; }

// --- the adapter's words ---------------------------------------------------------------

void HearAdapter(Judge& judge, int said) {
  // The log keeps only an utterance's first 64 bytes, so the words looked for below must lie
  // within them.
  const std::string& text = judge.talk.adapter[said].opening;
  judge.newestSaid = said;
  judge.saidSincePrevious = said;
  if (text.find("Y or N") != std::string::npos) {
    judge.prompt = Prompt::Erase;
  } else if (text.find("Y or S ?") != std::string::npos) {
    judge.prompt = Prompt::Select;
    for (int k = 0; k < PartCount; ++k) {
      if (text.find(PartNames[k]) != std::string::npos) judge.part = k;
    }
  } else if (text.find("--> Please UPLOAD") != std::string::npos) {
    judge.prompt = Prompt::Upload;
  } else {
    // Other words, such as an OK or chatter, count as said but leave the last question standing.
    return;
  }
  judge.newestPrompt = said;
}

// --- pauses ------------------------------------------------------------------------------

long long UnitsPerMs(const Judge& judge) { return judge.expect.microseconds ? 1000 : 1; }

std::string InMs(const Judge& judge, long long value) {
  if (!judge.expect.microseconds) return std::to_string(value);
  // Adding 1000 and cutting the first digit keeps the leading zeros: 1005 microseconds give
  // "1.005", not "1.5".
  std::string thousandths = std::to_string(1000 + (value < 0 ? -value : value) % 1000).substr(1);
  return (value < 0 ? "-" : "") + std::to_string((value < 0 ? -value : value) / 1000) + "." + thousandths;
}

// A wait measured from `from` to the next utterance's start, owed until `due`; `extra` is
// what it may take beyond that on top of the wire's latency, judged exactly only; -1: no
// upper bound. `unseen`: how long before `from` the bytes may have come. On the real clock
// the wait is measured as the longest it can have been, so that a simulator held up while
// the tool paused cannot make the pause look short.
void JudgeWait(Judge& judge, const std::string& name, long long from, long long unseen,
               const ToolUtterance& next, long long due, long long extra) {
  long long unit = UnitsPerMs(judge);
  bool exact = judge.expect.exact;
  // A wait due 1000 ms after `from` is owed as 900 on the real clock. Judged exactly, with `extra`
  // 0, it must take from 1000 to 1002 ms.
  long long least = exact ? due - from : (due - from) * RealClockShareOwed / 10;
  // ExactLatencyUs is added unscaled, so exact judging needs a log kept in microseconds.
  long long most = extra < 0 || !exact ? -1 : due - from + extra * unit + ExactLatencyUs;
  long long measured = next.startAt - from + (exact ? 0 : unseen);
  // Recorded before it is judged, so that the verdict lists the waits that were kept too.
  judge.verdict.pauses.push_back({name, measured, least, most});
  if (measured >= least && (most < 0 || measured <= most)) return;
  Problem(judge, "pause " + name + ": " + InMs(judge, measured) + " ms, wanted " +
                     InMs(judge, least) + (most < 0 ? " or more" : " to " + InMs(judge, most)) +
                     " ms");
}

// The tool owes `before` after its previous utterance, then (when `waits`) waits for the
// adapter's words `awaited` (-1: they never came), then owes `after`.
void MeasurePause(Judge& judge, const std::string& name, const ToolUtterance& next, bool waits,
                  int awaited, long long before, long long after, long long allowance) {
  // Needs an earlier utterance; callers make sure that `previous` is not -1.
  const ToolUtterance& last = Tool(judge, judge.previous);
  long long due = last.endAt + before * UnitsPerMs(judge);
  long long sentAt = awaited >= 0 ? judge.talk.adapter[awaited].sentAt : -1;
  // The later of the two counts, not their sum. With the last utterance ended at 100 ms, the
  // answer sent at 400, `before` 0 and `after` 1000, the wait is due at 1400, which makes 1300 ms
  // from its start.
  if (waits && sentAt >= 0) due = std::max(due, sentAt);
  due += after * UnitsPerMs(judge);
  // If the awaited words never left, nobody can say when the tool should have stopped waiting, so
  // only the lower bound holds.
  JudgeWait(judge, name, last.endAt, last.endAt - last.endCameAfter, next, due,
            waits && sentAt < 0 ? -1 : allowance);
}

// Exact judging only: the waits that start where the adapter cannot see them.
void MeasureExactWaits(Judge& judge, const std::string& command, const ToolUtterance& next) {
  if (!judge.expect.exact) return;
  long long unit = UnitsPerMs(judge);
  // The port's opening and the window's closing are times the caller supplies; a negative one
  // leaves its wait unjudged.
  if (judge.previous < 0 && judge.expect.portOpenedAt >= 0) {
    JudgeWait(judge, "before the first probe", judge.expect.portOpenedAt, 0, next,
              judge.expect.portOpenedAt + FirstProbePauseMs * unit, 0);
  } else if (judge.previous >= 0 && command == judge.lastCommand &&
             (command == "AATI2" || command == "AATI5") && judge.saidSincePrevious < 0) {
    // A retry after the reply's time-out and the box, which the world answers at once.
    const ToolUtterance& last = Tool(judge, judge.previous);
    // Counted from the unanswered command's first byte, not from its end.
    JudgeWait(judge, "before retrying " + command, last.startAt, 0, next,
              last.startAt + ReplyTimeoutMs * unit, 0);
  } else if (command == "AAT&F&WI5" && AllPartsDone(judge) && judge.expect.windowClosedAt >= 0) {
    JudgeWait(judge, "after the upload window closed, before the final check",
              judge.expect.windowClosedAt, 0, next,
              judge.expect.windowClosedAt + FinalCheckPauseMs * unit, 0);
  }
}

// --- rules for commands -------------------------------------------------------------------

// Each command comes after the one that leads to it; a probe starts the check over.
bool CommandInOrder(const Judge& judge, const std::string& command) {
  const std::string& last = judge.lastCommand;
  // A probe may follow anything until all parts are done; while a part's lines are due,
  // TakeCommand objects before it asks here.
  if (command == "AATE") return !AllPartsDone(judge);
  // A command may follow itself, since the tool repeats it when no answer comes.
  if (command == "AATI2") return last == "AATE" || last == "AATI2";
  if (command == "AATI5") return last == "AATI2" || last == "AATI5";
  // With the loader already running, the tool may go from the probe straight to the loader
  // command.
  if (command == "AAT*VER2") return last == "AATI5" || (last == "AATE" && judge.loaderActive);
  return AllPartsDone(judge) && judge.finalChecks == 0;
}

unsigned CommandSpeedWanted(const Judge& judge, const std::string& command) {
  if (command == "AAT*VER2") return LoaderSpeed(judge);
  return CommandSpeed;
}

void CommandPause(Judge& judge, const std::string& command, const ToolUtterance& next) {
  // The first utterance has no earlier one to measure from, only the port's opening.
  if (judge.previous < 0) {
    MeasureExactWaits(judge, command, next);
    return;
  }
  const std::string& last = judge.lastCommand;
  int answer = judge.saidSincePrevious;
  if (command == "AATI2" && last == "AATE" && !judge.loaderActive) {
    MeasurePause(judge, "before AATI2", next, true, answer, 0, ProbePauseMs, 0);
  } else if (command == "AATI5" && last == "AATI2") {
    MeasurePause(judge, "before AATI5", next, true, answer, 0, ProbePauseMs, 0);
  } else if (command == "AAT*VER2" && last == "AATI5") {
    MeasurePause(judge, "before the speed switch", next, true, answer, 0, ProbePauseMs, 0);
  } else if (command == "AAT&F&WI5" && AllPartsDone(judge)) {
    // Measured from the previous utterance, in a good run the last image line. Judged exactly,
    // 3000 ms are owed and 7302 allowed: 3000, the 4300 of WindowClosingMs and 2 of latency.
    MeasurePause(judge, "before the final check", next, false, -1, FinalCheckPauseMs, 0,
                 WindowClosingMs);
  }
  // A repeated AATI2 or AATI5 matches no case above; its wait is judged here.
  MeasureExactWaits(judge, command, next);
}

void TakeCommand(Judge& judge, const std::string& command, const ToolUtterance& said) {
  // A command sent among image lines gets this one complaint, not a second one about its order.
  if (Receiving(judge)) {
    Problem(judge,
            command + " came while the loader awaited " + PartNames[judge.part] + "'s lines");
  } else if (!CommandInOrder(judge, command)) {
    Problem(judge, command + " out of order" +
                      (judge.lastCommand.empty() ? "" : " (after " + judge.lastCommand + ")"));
  }
  if (said.speed != CommandSpeedWanted(judge, command) || said.mixedSpeeds) {
    Problem(judge, command + " at " + std::to_string(said.speed) + " bps, wanted " +
                      std::to_string(CommandSpeedWanted(judge, command)) + " bps");
  }
  // Must come before the updates below: the pause depends on the command before this one and on
  // `loaderActive` as it stood.
  CommandPause(judge, command, said);
  // Open again until this probe's answer is heard; NoteProbeAnswer then decides.
  if (command == "AATE") judge.loaderActive = false;
  if (command == "AAT*VER2") ++judge.loaderEntries;
  if (command == "AAT&F&WI5") ++judge.finalChecks;
  // Kept even for a command out of order, so the next one is judged by what was really sent.
  judge.lastCommand = command;
}

// The first probe's answer tells whether the loader was waiting already.
void NoteProbeAnswer(Judge& judge) {
  // The last two tests make sure that the question was said after the probe and is the newest
  // thing said, not one left from before.
  if (judge.lastCommand == "AATE" && judge.prompt == Prompt::Erase && judge.newestPrompt >= 0 &&
      judge.newestPrompt == judge.saidSincePrevious) {
    judge.loaderActive = true;
  }
}

// --- rules for the loader's answers -------------------------------------------------------

// An answer is in order when a question it answers had left before its first byte.
bool AnswerInOrder(const Judge& judge, const ToolUtterance& said) {
  // Looks only at what had wholly left by the answer's first byte and was not yet answered. With
  // `answeredUpTo` 3, a question numbered 5 and `saidBefore` 4, only 4 is tried, and the answer
  // came too early.
  for (int i = said.saidBefore; i > judge.answeredUpTo && i >= 0; --i) {
    const std::string& text = judge.talk.adapter[i].opening;
    const char* wanted = judge.prompt == Prompt::Erase ? "Y or N" : "Y or S ?";
    if (text.find(wanted) != std::string::npos) return true;
  }
  return false;
}

std::string QuestionName(const Judge& judge) {
  if (judge.prompt == Prompt::Erase) return "the erase question";
  return std::string("the question for ") + PartNames[judge.part];
}

void AnswerPause(Judge& judge, const ToolUtterance& said) {
  // Only the first part's question follows the erase answer, so later selections owe no such
  // pause.
  if (judge.prompt != Prompt::Select || judge.part != 0 || judge.previous < 0) return;
  if (!Tool(judge, judge.previous).takenAsAnswer) return;
  // With the erase answer at 0, a question sent at 300 ms makes the next answer due at 1000; one
  // sent at 1500 makes it due at 1500.
  MeasurePause(judge, "after the erase answer", said, true, judge.newestPrompt, AnswerPauseMs, 0,
               0);
}

void TakeAnswer(Judge& judge, const ToolUtterance& said, int index) {
  // The byte the loader took is the last one kept; whatever stands before it, line feeds apart, is
  // stray.
  char answer = said.text.empty() ? '?' : said.text.back();
  std::string name = QuestionName(judge);
  if (!AnswerInOrder(judge, said))
    Problem(judge, "\"" + std::string(1, answer) + "\" to " + name + " before it was asked");
  if (WithoutLineFeeds(said.text).size() != 1)
    Problem(judge, "stray bytes before the answer to " + name + ": " + QuotedAscii(said.text));
  if (said.speed != LoaderSpeed(judge)) {
    Problem(judge, "the answer to " + name + " at " + std::to_string(said.speed) + " bps, wanted " +
                      std::to_string(LoaderSpeed(judge)) + " bps");
  }
  AnswerPause(judge, said);
  if (judge.prompt == Prompt::Erase) {
    if (answer == 'Y') ++judge.erasures;
    if (answer != 'Y')
      Problem(judge, "the erase question answered \"" + std::string(1, answer) + "\"");
  } else {
    // Lets LinePause see whether the first image line follows this very answer.
    if (answer == 'Y') judge.selectedBy[judge.part] = index;
    if (answer != 'Y')
      Problem(judge, std::string(PartNames[judge.part]) + " answered \"" + std::string(1, answer) +
                        "\", not selected");
    // A skipped part is a problem but counts as done, so that the final check can still come in
    // order.
    if (answer == 'S') judge.partDone[judge.part] = true;
  }
  judge.answeredUpTo = judge.newestPrompt;
}

// --- rules for image lines ----------------------------------------------------------------

void LinePause(Judge& judge, const ToolUtterance& said) {
  int k = judge.part;
  // Only a part's first line, sent straight after its selection, owes this pause.
  if (!judge.lines[k].empty() || judge.selectedBy[k] < 0 || judge.previous != judge.selectedBy[k])
    return;
  // An upload prompt sent 200 ms after the selection makes the first line due at 2000 ms; one sent
  // at 1500 makes it due at 2500.
  MeasurePause(judge, std::string("after selecting ") + PartNames[k] + ", before its first line",
               said, true, judge.newestPrompt, AnswerPauseMs, UploadPauseMs, 0);
}

void TakeLine(Judge& judge, const ToolUtterance& said) {
  int k = judge.part;
  // The line began before the upload prompt had wholly left. Such lines are counted, so that an
  // image sent too early gives one problem and not one for each line.
  if (said.saidBefore < judge.newestPrompt) ++judge.linesBeforeRequest;
  if (said.speed != LoaderSpeed(judge) || said.mixedSpeeds) {
    if (judge.wrongSpeedLines++ == 0) {
      judge.firstWrongSpeedLine = std::string(PartNames[k]) + " line " +
                                 std::to_string(judge.lines[k].size() + 1) + " at " +
                                 std::to_string(said.speed) + " bps";
    }
  }
  // Before the line is stored, because LinePause knows the first line by the part's list being
  // empty.
  LinePause(judge, said);
  judge.lines[k].push_back(said.text);
  judge.verdict.lastImageLineAt = said.endAt;
  HexRecord record;
  // The end record closes the part: Receiving turns false, and what follows is no longer taken for
  // an image line.
  if (ParseHexRecord(said.text.data(), said.text.size(), record) == RecordVerdict::End) {
    judge.partDone[k] = true;
  }
}

// --- each utterance of the tool -----------------------------------------------------------

void HearTool(Judge& judge, int index) {
  const ToolUtterance& said = Tool(judge, index);
  judge.lineFeeds += std::count(said.text.begin(), said.text.end(), '\n');
  // Utterances are cut at the carriage return, so a tool that ends lines with "\r\n" puts the line
  // feed at the head of the next one. Without it a command is still recognised; the line feed
  // itself is counted above.
  std::string text = WithoutLineFeeds(said.text);
  // Known commands are kept out so that TakeCommand can report them. A bare carriage return counts
  // as a line here, and an empty one will not match the image.
  bool imageLine = Receiving(judge) && !IsCommand(text) && said.endedByReturn;
  // Once the parts are done, only the first final check may still come.
  if (!imageLine && AllPartsDone(judge) && !(text == "AAT&F&WI5" && judge.finalChecks == 0)) {
    Problem(judge, QuotedAscii(said.text) + " after the sixth part");
  }
  if (said.takenAsAnswer) {
    TakeAnswer(judge, said, index);
  } else if (imageLine) {
    TakeLine(judge, said);
  } else if (said.endedByReturn && IsCommand(text)) {
    TakeCommand(judge, text, said);
  } else if (!text.empty()) {
    // Unknown lines and bytes left unfinished at the end of the run come here; a bare carriage
    // return or line feed does not.
    Problem(judge, "bytes the adapter did not ask for: " + QuotedAscii(said.text));
  }
  if (!imageLine) judge.verdict.outsideImages.push_back(index);
  // Moved on last, since the rules above need the previous utterance and what was said after it.
  judge.previous = index;
  judge.saidSincePrevious = -1;
}

// --- rules over the whole run -------------------------------------------------------------

void ImageLinesAsInTheImages(Judge& judge) {
  for (int k = 0; k < PartCount; ++k) {
    const std::vector<std::string>& got = judge.lines[k];
    std::string name = PartNames[k];
    if (judge.expect.images == nullptr) {
      std::set<std::string> seen;
      for (std::size_t i = 0; i < got.size(); ++i) {
        // Without the images there is nothing to compare with, but a line sent twice still shows.
        if (!seen.insert(got[i]).second)
          Problem(judge, name + " line " + std::to_string(i + 1) + " repeats an earlier line");
      }
      continue;
    }
    const std::vector<std::string>& wanted = judge.expect.images[k];
    auto differ = std::mismatch(got.begin(), got.end(), wanted.begin(), wanted.end());
    std::size_t at = static_cast<std::size_t>(differ.first - got.begin());
    if (at < got.size() && at < wanted.size()) {
      Problem(judge, name + " line " + std::to_string(at + 1) + " is " + QuotedAscii(got[at]) +
                        ", not the image's line " + std::to_string(at + 1));
    } else if (got.size() > wanted.size()) {
      Problem(judge, name + ": " + std::to_string(got.size() - wanted.size()) +
                        " lines more than the image");
    } else if (got.size() < wanted.size()) {
      Problem(judge, name + ": " + std::to_string(got.size()) + " of " +
                        std::to_string(wanted.size()) + " lines received");
    }
  }
}

void LinesEndWithCarriageReturnAlone(Judge& judge) {
  if (judge.lineFeeds > 0)
    Problem(judge, std::to_string(judge.lineFeeds) +
                      " line feeds sent (lines end with a carriage return alone)");
}

void LinesAtTheLoaderSpeed(Judge& judge) {
  if (judge.wrongSpeedLines > 0)
    Problem(judge, std::to_string(judge.wrongSpeedLines) +
                       " image lines not at the loader's speed (first: " +
                       judge.firstWrongSpeedLine + ")");
  if (judge.linesBeforeRequest > 0)
    Problem(judge,
            std::to_string(judge.linesBeforeRequest) + " image lines before \"--> Please UPLOAD\"");
}

void OnceOnly(Judge& judge) {
  // Counts the Y answers given to the erase question, not what the flash did.
  if (judge.erasures > 1)
    Problem(judge, "the flash erased " + std::to_string(judge.erasures) + " times");
  if (judge.loaderEntries > 1)
    Problem(judge, "the loader entered " + std::to_string(judge.loaderEntries) + " times");
  if (judge.finalChecks > 1)
    Problem(judge, "the final check sent " + std::to_string(judge.finalChecks) + " times");
}

void FinalCheckWhenExpected(Judge& judge) {
  // Works one way only: a final check that was not expected raises nothing here.
  if (judge.expect.finalCheck && judge.finalChecks == 0) Problem(judge, "no final check");
}

}  // namespace

// Reads only utterances already filed, so FinishHearing must have run for the tool's last
// unfinished bytes to be judged.
ConversationVerdict JudgeConversation(const ConversationLog& talk,
                                      const ConversationExpectations& expect) {
  ConversationVerdict verdict;
  Judge judge(talk, expect, verdict);
  for (const ConversationEntry& entry : talk.order) {
    if (entry.byTool) {
      HearTool(judge, entry.index);
    } else {
      HearAdapter(judge, entry.index);
      // After HearAdapter, which has just set the prompt and the numbers this compares.
      NoteProbeAnswer(judge);
    }
  }
  ImageLinesAsInTheImages(judge);
  LinesEndWithCarriageReturnAlone(judge);
  LinesAtTheLoaderSpeed(judge);
  OnceOnly(judge);
  FinalCheckWhenExpected(judge);
  // The log dropped what came after its limit, so the rules above saw only the beginning.
  if (talk.overflowed) Problem(judge, "the conversation ran longer than the simulator keeps");
  return verdict;
}
