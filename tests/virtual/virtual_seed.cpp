/*
 * Draws whole version-ups from a seed or a fuzzer's bytes, runs each one and compares it with what
 * the draw predicted. The prediction starts from the chosen fault, and a hang-up or a confirmed
 * abort turns it to "does not complete". All draws of a run come from one Dice in a fixed order,
 * so adding, removing or moving one shifts those behind it, and a known seed then names another
 * run.
 */
#include "virtual_seed.h"

#include <random>

#include "virtual_run.h"

namespace {

// `completes` says whether the version-up is still expected to reach its completion text despite
// the fault.
struct Fault {
  const char* name;
  std::vector<std::string> options;
  bool completes;
};

// At most one fault a run: most of them end the version-up early, each its own way.
const Fault Faults[] = {
    {"no fault", {}, true},
    {"wrong model", {"--wrong-model"}, false},
    {"no answer", {"--no-answer"}, false},
    {"no answer to the first identification", {"--no-first-identify"}, true},
    {"wrong model after no answer", {"--no-first-identify", "--wrong-model"}, true},
    {"information on the retry", {"--no-info-once"}, true},
    {"no information", {"--no-info"}, false},
    {"the loader already waiting", {"--loader-active"}, true},
    {"no answer to the final check", {"--no-final-check"}, false},
};
// The faults are drawn from index 1 up, so the entry without one has to stay first.
constexpr std::size_t NoFault = 0;
constexpr long ImageLines = 13257;
// The longest image line twice: all the tool may hand its driver ahead of the wire.
constexpr std::size_t BacklogLimit = 2 * 44;

// Draws from a seed's generator, or from a fuzzer's bytes (zero once they are used up),
// so that the fuzzer's mutations steer what the run does.
struct Dice {
  // A null `bytes` is what selects the generator; with a fuzzer's input the engine is never asked.
  explicit Dice(std::uint64_t seed) : engine(seed) {}
  Dice(const std::uint8_t* data, std::size_t size) : bytes(data), left(size) {}
  bool Chance(double p) {
    if (bytes == nullptr) return std::bernoulli_distribution(p)(engine);
    // For p = 0.3 the limit is 76.8, so bytes 0 to 76 say yes. Once the bytes are used up, the
    // zeros say yes to every chance above 0.
    return NextByte() < p * 256;
  }
  long Between(long low, long high) {
    if (bytes == nullptr) return std::uniform_int_distribution<long>(low, high)(engine);
    unsigned long value = 0;
    // Three bytes make a number up to 16777215, folded into the range. Between(1, 3000) on 00 10
    // 00 gets 4096, leaves 1096 and returns 1097; used-up input returns `low`.
    for (int i = 0; i < 3; ++i) value = value << 8 | NextByte();
    return low + static_cast<long>(value % static_cast<unsigned long>(high - low + 1));
  }
  unsigned NextByte() {
    if (left == 0) return 0;
    --left;
    return *bytes++;
  }
  std::mt19937_64 engine;
  const std::uint8_t* bytes = nullptr;
  std::size_t left = 0;
};

// Option and value go in as two words, as on a command line, and the description repeats them so
// that a failure can be understood from its text.
void Add(DrawnRun& run, const std::string& option, long value) {
  run.adapter.push_back(option);
  run.adapter.push_back(std::to_string(value));
  run.description += " " + option + " " + std::to_string(value);
}

void DrawAdapter(Dice& dice, DrawnRun& run) {
  // Half of the runs have no fault; the others pick one of entries 1 to 8.
  const Fault& fault = Faults[dice.Chance(0.5) ? NoFault : dice.Between(1, std::size(Faults) - 1)];
  run.completes = fault.completes;
  run.description = fault.name;
  for (const std::string& option : fault.options) run.adapter.push_back(option);
  // These quirks are drawn independently and may all meet in one run. They leave the prediction
  // alone: the tool is expected to cope with them.
  if (dice.Chance(0.3)) Add(run, "--prompt-delay", dice.Between(1, 3000));
  if (dice.Chance(0.3)) Add(run, "--split-prompts", dice.Between(1, 30));
  if (dice.Chance(0.2)) Add(run, "--chatter", dice.Between(1, 3000));
  for (const char* quirk : {"--nul-prompts", "--echo"}) {
    if (!dice.Chance(0.3)) continue;
    run.adapter.push_back(quirk);
    run.description += std::string(" ") + quirk;
  }
  if (dice.Chance(0.1)) {
    Add(run, "--hangup-after", dice.Between(1, ImageLines));
    // Overrides the fault's own prediction, since a line cut at any image line ends the upload.
    run.completes = false;
  }
}

void DrawHost(Dice& dice, DrawnRun& run) {
  if (dice.Chance(0.3)) {
    run.host.splitReadPercent = static_cast<int>(dice.Between(1, 100));
    run.description += ", reads split " + std::to_string(run.host.splitReadPercent) + " %";
  }
  if (dice.Chance(0.2)) {
    run.host.stallsPer10000 = static_cast<int>(dice.Between(1, 20));
    run.host.stallMaxMs = static_cast<int>(dice.Between(1, 150));
    run.description += ", reader stalls " + std::to_string(run.host.stallsPer10000) +
                       " in 10000 looks, up to " + std::to_string(run.host.stallMaxMs) + " ms";
  }
  // Drawn in every run, even when neither splits nor stalls were.
  run.host.seed = static_cast<std::uint64_t>(dice.Between(1, 1L << 30));
}

// Without an abort, escapeAtPercent keeps its default. A drawn one is at least 1, which is how
// Draw tells the two apart.
void DrawUser(Dice& dice, DrawnRun& run) {
  if (!dice.Chance(0.2)) return;
  run.script.escapeAtPercent = static_cast<int>(dice.Between(1, 99));
  run.script.closeBoxInstead = dice.Chance(0.5);
  run.script.answerYes = dice.Chance(0.5);
  run.description += std::string(run.script.closeBoxInstead ? ", the close box" : ", Esc") +
                     " at " + std::to_string(run.script.escapeAtPercent) + " %, answered " +
                     (run.script.answerYes ? "yes" : "no");
}

std::string Indented(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) text += "\n  " + problem;
  return text;
}

DrawnRun Draw(Dice& dice) {
  DrawnRun run;
  DrawAdapter(dice, run);
  DrawUser(dice, run);
  DrawHost(dice, run);
  // The user's abort only counts while the upload runs: a run that stops before it never
  // shows the bar, and one answered no goes on.
  if (run.script.escapeAtPercent > 0 && run.script.answerYes) run.completes = false;
  // Added last, when the prediction is final: a run meant to stop early must not be blamed for a
  // missing final check.
  if (run.completes) run.adapter.push_back("--expect-final-check");
  return run;
}

// Empty when `drawn` went as drawn, otherwise what went wrong.
std::string Judged(const DrawnRun& drawn, std::uint64_t worldSeed, const std::string& trace) {
  VirtualRun run =
      RunVirtualVersionUp(drawn.adapter, drawn.script, {}, worldSeed, trace, drawn.host);
  std::string wrong;
  // Completing against the prediction is as wrong as failing against it.
  if (run.completed != drawn.completes)
    wrong += std::string("\n  the version-up ") + (run.completed ? "completed" : "did not complete");
  // A run that completes may have no problem at all; one that stops early is forgiven those listed
  // in EndedEarly.
  wrong += Indented(drawn.completes ? run.problems : Unexplained(run, EndedEarly));
  wrong += Indented(run.windowProblems);
  // 88 bytes on their way still pass, 89 are reported.
  if (run.backlogMax > BacklogLimit)
    wrong += "\n  " + std::to_string(run.backlogMax) + " bytes on their way at once";
  return wrong;
}

}  // namespace

DrawnRun DrawRun(std::uint64_t seed) {
  Dice dice(seed);
  return Draw(dice);
}

// One seed serves twice, for the draw and for the order of the threads, so the number in a failure
// is enough to repeat it.
std::string SoakOne(std::uint64_t seed, const std::string& trace) {
  DrawnRun drawn = DrawRun(seed);
  std::string wrong = Judged(drawn, seed, trace);
  if (wrong.empty()) return "";
  return "seed " + std::to_string(seed) + " (" + drawn.description + "):" + wrong;
}

std::string RunFromBytes(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return "";
  // A single byte still makes a run, drawn from zeros alone.
  Dice dice(data + 1, size - 1);
  DrawnRun drawn = Draw(dice);
  // The first byte orders the world's threads.
  std::string wrong = Judged(drawn, data[0], "");
  if (wrong.empty()) return "";
  return "drawn: " + drawn.description + wrong;
}
