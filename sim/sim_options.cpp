/*
 * Turns the command line into a SimOptions by looking arguments up in three tables, for flags,
 * numbers and texts, whose rows pair an option's name with the member it fills. ParseSimOptions
 * walks the arguments once, trying the flags first and then offering the argument, with the one
 * after it, to TakeValue. The first argument that does not fit ends the parse with the reason in
 * error and leaves options partly filled. A new option needs a member, a table row and an entry in
 * the usage text, which nothing here checks against the tables.
 */
#include "sim_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The pointer to member lets one loop set whichever flag matched: the row says which bool, the
// SimOptions passed in says whose.
struct FlagOption {
  const char* name;
  bool SimOptions::*field;
};

// Both bounds belong to the range. Every row has a least of 1, so a member that starts at 0 in
// SimOptions still reads 0 only when its option was not given.
struct NumberOption {
  const char* name;
  long SimOptions::*field;
  long least;
  long most;
};

struct TextOption {
  const char* name;
  std::string SimOptions::*field;
};

constexpr FlagOption Flags[] = {
    {"--fast", &SimOptions::fast},
    {"--wrong-model", &SimOptions::wrongModel},
    {"--no-answer", &SimOptions::noAnswer},
    {"--no-first-identify", &SimOptions::noFirstIdentify},
    {"--no-info-once", &SimOptions::noInfoOnce},
    {"--no-info", &SimOptions::noInfo},
    {"--loader-active", &SimOptions::loaderActive},
    {"--silent-loader", &SimOptions::silentLoader},
    {"--nul-prompts", &SimOptions::nulPrompts},
    {"--echo", &SimOptions::echo},
    {"--no-final-check", &SimOptions::noFinalCheck},
    {"--final-check-one-answer", &SimOptions::finalCheckOneAnswer},
    {"--expect-final-check", &SimOptions::expectFinalCheck},
    {"--help", &SimOptions::help},
    {"--version", &SimOptions::version},
};

// The bounds keep every buffer the options size within a few MiB.
constexpr NumberOption Numbers[] = {
    {"--timeout", &SimOptions::timeoutSeconds, 1, 86400},
    {"--chatter", &SimOptions::chatterBytes, 1, 1 << 20},
    {"--hangup-after", &SimOptions::hangupAfterLines, 1, 100000000},
    {"--split-prompts", &SimOptions::splitPromptMs, 1, 10000},
    {"--prompt-delay", &SimOptions::promptDelayMs, 1, 60000},
};

constexpr TextOption Texts[] = {
    {"--slave-file", &SimOptions::slaveFile},
    {"--expect-dir", &SimOptions::expectDir},
    {"--report", &SimOptions::reportFile},
    {"--vanish-on", &SimOptions::vanishOn},
    {"--replay", &SimOptions::replayFile},
    {"--model-line", &SimOptions::modelLine},
};

// Accepts text when strtol consumes all of it and the result is in range. Text without digits
// leaves end at text; a tail leaves end short of the terminator, so "10s" is refused at the s.
// errno is cleared first because strtol sets it on overflow but never resets it. value is written
// even on failure, so look at the result before using it.
bool ParseNumber(const char* text, const NumberOption& option, long& value, std::string& error) {
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < option.least || value > option.most) {
    error = std::string(option.name) + " wants a whole number from " +
            std::to_string(option.least) + " to " + std::to_string(option.most);
    return false;
  }
  return true;
}

// Names must match exactly, and a flag can only be switched on, so giving it twice changes
// nothing. False means that arg is no flag, which is not yet an error: TakeValue has its turn
// next.
bool TakeFlag(const char* arg, SimOptions& options) {
  for (const FlagOption& flag : Flags) {
    if (std::strcmp(arg, flag.name) == 0) {
      options.*flag.field = true;
      return true;
    }
  }
  return false;
}

// Options with a value: returns 1 when taken, 0 when arg is none of them, -1 on an error.
int TakeValue(const char* arg, const char* value, SimOptions& options, std::string& error) {
  for (const TextOption& text : Texts) {
    if (std::strcmp(arg, text.name) != 0) continue;
    // A missing value and an empty one are refused alike. Anything else is taken as it stands,
    // even with leading dashes: "--report --fast" names a report file "--fast" and leaves pacing
    // on.
    if (value == nullptr || *value == '\0') {
      error = std::string(text.name) + " wants a value";
      return -1;
    }
    options.*text.field = value;
    return 1;
  }
  for (const NumberOption& number : Numbers) {
    if (std::strcmp(arg, number.name) != 0) continue;
    // Parsed into a local first, so a refused number does not overwrite what options held. A null
    // value, when the option comes last, is passed as empty text, since strtol may not be given a
    // null pointer; ParseNumber then refuses it for want of digits.
    long parsed = 0;
    if (!ParseNumber(value == nullptr ? "" : value, number, parsed, error)) return -1;
    options.*number.field = parsed;
    return 1;
  }
  return 0;
}

}  // namespace

// When an option with a value is repeated, the last one wins. "--help" and "--version" only set
// their flags and do not stop the parse, so an unknown option after them still makes it fail.
bool ParseSimOptions(int argc, char** argv, SimOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    // Recorded before it is judged, so on failure given ends with the argument that was refused.
    options.given.push_back(argv[i]);
    if (TakeFlag(argv[i], options)) continue;
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    int taken = TakeValue(argv[i], value, options, error);
    if (taken < 0) return false;
    if (taken == 0) {
      error = std::string("unknown option ") + argv[i];
      return false;
    }
    // Steps over the value so that the loop does not take it for an option. With "--timeout 60
    // --fast", i goes from 1 to 2 here and to 3 in the loop, where "--fast" is found.
    options.given.push_back(argv[++i]);
  }
  return true;
}

// The string literal lives as long as the program, so the caller frees nothing. The bounds are not
// shown to the user here, only in ParseNumber's error, and the default of 900 seconds repeats the
// initialiser in SimOptions: change both together.
const char* SimUsage() {
  return R"(Usage: kt90rx-sim [OPTION]...
Plays a KT90RX adapter (its AT interpreter and its flash loader) on a pseudo-terminal.
The first line of standard output is the path of the terminal's slave side; open it
as the adapter's serial port. Serves until SIGTERM or SIGINT, the time limit, or a
hang-up scenario, then writes the report and exits: 0 when the conversation kept the
adapter's rules (order, speeds, pauses, line ends, once-only steps) and nothing the tool
sent was malformed (and, with --expect-dir, every part matches line by line), 1 otherwise,
2 on a usage or setup error.

Where things go:
  --slave-file F        also write the slave's path to F (made whole by a rename)
  --report F            write the JSON report to F when the run ends
  --expect-dir DIR      DIR holds UDATA9.hex .. UDATAE.hex; the report tells per part
                        whether the received memory equals what the file describes
  --expect-final-check  the run is to end with the final check: without it, not ok
  --timeout SECONDS     end after SECONDS (default 900)
  --fast                no pacing: read and write as fast as the terminal goes
                        (by default both run at the line rate, bps / 10 bytes a second)

How the adapter behaves (scenarios; they combine where that makes sense):
  --wrong-model         "AATI2" answers a model line of another adapter family
  --no-answer           answers nothing at all
  --no-first-identify   no answer to the first "AATI2" only
  --no-info-once        no answer to the first "AATI5"
  --no-info             never answers "AATI5"
  --no-final-check      no answer to "AAT&F&WI5"
  --final-check-one-answer
                        "AAT&F&WI5" gets the information line alone, without its OK
  --model-line TEXT     "AATI2" answers TEXT as the model line
  --loader-active       starts inside the flash loader at 38400 bps: the first line
                        received is answered with the erase question
  --silent-loader       "AAT*VER2" enters the loader, which never prompts
  --nul-prompts         each loader prompt is preceded by NUL bytes
  --echo                echo every byte of a command back, as a modem with echo on
  --split-prompts MS    loader prompts go one byte at a time, MS ms apart
  --prompt-delay MS     each loader prompt goes out MS ms after what brought it on,
                        as from a loader busy erasing or programming
  --chatter BYTES       the loader sends BYTES bytes of text during each image
  --hangup-after N      the adapter goes away (the terminal's master side closes)
                        after N image lines; the report is then written
  --vanish-on COMMAND   the adapter goes away, as an unplugged device does, when it
                        receives the AT command COMMAND (for example AATI5), unanswered
  --replay TRACE        answer as the adapter in TRACE (a kt90rx-downloader --trace
                        file) did: each time the tool sends what the trace shows it
                        sent, the adapter's recorded bytes go out after the recorded
                        delays; the scenarios above do not apply, and the report's
                        problems name the tool's first departure from the trace
  --help                show this text
  --version             show the simulator's version
)";
}
