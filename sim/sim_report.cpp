/*
 * Judges a run and writes the result as one JSON object. The facts come from globals such as Log,
 * Talk and Flash; the conversation's verdict comes from JudgeThisRun and is passed in to
 * RunProblems and WriteSimReport. RunProblems gathers what makes the run fail, and the report's
 * "ok" is true exactly when that list is empty. The JSON is joined as plain text, so each helper
 * must return a valid piece, and commas have to be right by construction. Talk must stay unchanged
 * from the judgement to the report, because the verdict holds indices into it.
 */
#include "sim_report.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <initializer_list>

#include "adapter.h"
#include "conversation_rules.h"
#include "expected_images.h"
#include "replay.h"
#include "session_log.h"

namespace {

// Bytes outside printable ASCII are written as \u00XX, so garbage from the line still
// makes valid JSON.
std::string Quoted(const std::string& raw) {
  std::string out = "\"";
  for (unsigned char c : raw) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      // Backslash, u, four digits and the terminator take 7 of the 8 bytes.
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", c);
      out += code;
    }
  }
  return out + "\"";
}

// value goes in as it is and must already be JSON: text has to pass through Quoted first, while
// "null", lists and objects are handed over bare.
std::string Field(const char* name, const std::string& value) {
  return std::string("\"") + name + "\": " + value;
}

std::string Field(const char* name, long long value) { return Field(name, std::to_string(value)); }

// Needed because a bool given straight to Field would convert to long long and be written as 1 or
// 0.
std::string Flag(bool value) { return value ? "true" : "false"; }

// Built by appending: GCC 12 at -O2 takes `"{" + std::string&&` for overlapping copies
// (-Wrestrict) where there are none.
std::string Object(std::initializer_list<std::string> fields) {
  std::string out = "{";
  for (const std::string& field : fields) {
    // A length above 1 means that a field already follows the brace, so the comma goes only
    // between fields.
    if (out.size() > 1) out += ", ";
    out += field;
  }
  return out + "}";
}

std::string TextList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + Quoted(items[i]);
  return out + "]";
}

std::string CommandJson(const CommandEntry& entry) {
  return Object({Field("ms", entry.at), Field("speed", entry.speed),
                 Field("mode", Quoted(entry.mode)), Field("text", Quoted(entry.text)),
                 Field("answer", Quoted(entry.answer))});
}

// -1 stands both for nothing to compare with and for no difference. PartJson therefore asks
// ExpectedGiven as well, and writes "match" as null rather than true when no images were given.
long ExpectedDifference(int k) {
  return ExpectedGiven ? FirstDifference(Flash[k], ExpectedFlash[k]) : -1;
}

std::string PartJson(int k) {
  const PartLog& part = Log.parts[k];
  long difference = ExpectedDifference(k);
  std::string match = ExpectedGiven ? Flag(difference < 0) : "null";
  std::string where = difference >= 0 ? std::to_string(difference) : "null";
  return Object({Field("name", Quoted(PartNames[k])), Field("state", Quoted(part.state)),
                 Field("lines", part.lines), Field("line_bytes", part.lineBytes),
                 Field("data_records", part.dataRecords),
                 Field("data_bytes", part.dataBytes),
                 Field("checksum_errors", part.checksumErrors),
                 Field("malformed", part.malformed), Field("out_of_range", part.outOfRange),
                 Field("match", match), Field("first_difference", where)});
}

// Each list ends with a comma, even an empty one, so another member must follow it in the object.
// An item function gets nothing but its index and must find its data in a global.
std::string ListJson(const char* name, std::size_t count, std::string (*item)(std::size_t)) {
  std::string out = std::string("  \"") + name + "\": [";
  for (std::size_t i = 0; i < count; ++i) out += (i ? ",\n    " : "\n    ") + item(i);
  return out + (count ? "\n  ],\n" : "],\n");
}

std::string CommandItem(std::size_t i) { return CommandJson(Log.commands[i]); }
std::string PromptAnswerItem(std::size_t i) {
  const PromptAnswer& answer = Log.promptAnswers[i];
  return Object({Field("prompt", Quoted(answer.prompt)), Field("us", answer.micros)});
}
std::string PartItem(std::size_t i) { return PartJson(static_cast<int>(i)); }

// A copy of the verdict for PauseItem and UtteranceItem, which ListJson calls with an index alone.
// ReportText has to set it before it builds those lists.
ConversationVerdict Judged;

std::string PauseItem(std::size_t i) {
  const PauseMeasure& pause = Judged.pauses[i];
  // A negative most is written as null, so that a reader does not take it for a limit in
  // milliseconds.
  std::string most = pause.most < 0 ? "null" : std::to_string(pause.most);
  return "{" + Field("name", Quoted(pause.name)) + ", " + Field("ms", pause.measured) + ", " +
         Field("least", pause.least) + ", " + Field("most", most) + "}";
}

std::string UtteranceItem(std::size_t i) {
  // outsideImages holds positions in Talk.tool, not the utterances themselves.
  const ToolUtterance& said = Talk.tool[Judged.outsideImages[i]];
  return "{" + Field("ms", said.startAt) + ", " + Field("speed", said.speed) + ", " +
         Field("text", Quoted(said.text)) + ", " + Field("ended_by_return", Flag(said.endedByReturn)) + "}";
}

// The wall clock at the simulator's start, so that others can place its times.
long long StartedUnixMs(long long durationMs) {
  // Counted back from the present, so durationMs must have been measured just before: if 20 ms
  // pass in between, the start comes out 20 ms late.
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() - durationMs;
}

// A count of zero adds nothing, which is what keeps the problem list empty for a good run.
void AddCount(std::vector<std::string>& problems, long count, const std::string& what) {
  if (count > 0) problems.push_back(std::to_string(count) + " " + what);
}

std::string ReportText(const RunSummary& summary, const ConversationVerdict& verdict) {
  std::vector<std::string> problems = RunProblems(verdict);
  Judged = verdict;
  // The verdict comes first, where a reader looking for "ok" finds it before any text the
  // tool sent.
  std::string out = "{\n";
  for (const std::string& field : {
           Field("ok", Flag(problems.empty())),
           Field("problems", TextList(problems)),
           Field("options", TextList(Adapter.options.given)),
           Field("slave", Quoted(summary.slavePath)),
           Field("ended_by", Quoted(summary.endedBy)),
           Field("duration_ms", summary.durationMs),
           Field("started_unix_ms", StartedUnixMs(summary.durationMs)),
           Field("last_image_line_ms", Judged.lastImageLineAt),
           Field("garbage_bytes", Log.garbageBytes),
           Field("ignored_bytes", Log.ignoredBytes),
           Field("unknown_commands", Log.unknownCommands),
           Field("garbled_output_bytes", Log.garbledOutputBytes),
           Field("dropped_output_bytes", Log.droppedOutputBytes),
           Field("image_lines", Log.imageLines),
           Field("receive_backlog_max", Log.receiveBacklogMax),
           Field("loader_entries", Log.loaderEntries),
           Field("erasures", Log.erasures),
           Field("commands_not_listed", Log.commandsNotListed),
       }) {
    // The comma after the last of these fields is right because the lists always follow.
    out += "  " + field + ",\n";
  }
  out += ListJson("commands", Log.commands.size(), CommandItem);
  out += ListJson("parts", PartCount, PartItem);
  out += ListJson("prompt_answers", Log.promptAnswers.size(), PromptAnswerItem);
  out += ListJson("pauses", Judged.pauses.size(), PauseItem);
  out += ListJson("utterances", Judged.outsideImages.size(), UtteranceItem);
  // The last member, and so the one written without a comma; new members belong above it.
  out += "  " + Field("final_check", Object({Field("received", Flag(Log.finalCheckReceived)),
                                             Field("answered", Flag(Log.finalCheckAnswered))}));
  return out + "\n}\n";
}

}  // namespace

// Without expected images, expect.images keeps its default. The microseconds setting follows the
// adapter's clock: it is on whenever a millisecond is not exactly one unit.
ConversationExpectations ThisRunsExpectations() {
  ConversationExpectations expect;
  expect.finalCheck = Adapter.options.expectFinalCheck;
  expect.microseconds = Adapter.unitsPerMs != 1;
  if (ExpectedGiven) expect.images = ExpectedLines;
  return expect;
}

ConversationVerdict JudgeThisRun() { return JudgeConversation(Talk, ThisRunsExpectations()); }

// Ignored, garbled and dropped bytes appear in the report, but their counts add no problem here.
std::vector<std::string> RunProblems(const ConversationVerdict& verdict) {
  // A replayed adapter keeps no memory: following the trace is the whole verdict.
  if (ReplayActive()) return ReplayProblems();
  std::vector<std::string> problems;
  AddCount(problems, Log.garbageBytes, "bytes arrived at a speed the adapter was not at");
  AddCount(problems, Log.unknownCommands, "commands the adapter does not know");
  for (int k = 0; k < PartCount; ++k) {
    const PartLog& part = Log.parts[k];
    std::string name = PartNames[k];
    AddCount(problems, part.checksumErrors, name + " records with a bad checksum");
    AddCount(problems, part.malformed, name + " malformed records");
    AddCount(problems, part.outOfRange, name + " records beyond 0xFFFF");
    long difference = ExpectedDifference(k);
    if (difference >= 0) {
      // The address is written in decimal: a difference at 0x9010 is told as 36880.
      problems.push_back(name + " differs from the expected image at address " +
                         std::to_string(difference));
    }
  }
  problems.insert(problems.end(), verdict.problems.begin(), verdict.problems.end());
  return problems;
}

// Written beside the target and then renamed over it, so a reader finds either the old report or
// the whole new one. On failure the old report stays in place.
bool WriteSimReport(const std::string& file, const RunSummary& summary,
                    const ConversationVerdict& verdict, std::string& error) {
  std::string temporary = file + ".tmp";
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  out << ReportText(summary, verdict);
  // Closed before the check because closing flushes the buffer: a full disk may show only then. A
  // file that could not be opened also leaves the stream failed, so this one check covers opening,
  // writing and closing.
  out.close();
  if (!out || std::rename(temporary.c_str(), file.c_str()) != 0) {
    error = file + ": the report cannot be written";
    return false;
  }
  return true;
}
