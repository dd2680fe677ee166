/*
 * Checks that the simulator's command line reader and its help text agree, and that bad values are
 * refused. Each case goes through Parse, which builds an argv as main would get it and hands it to
 * ParseSimOptions with a fresh SimOptions and error text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sim_options.h"

namespace {

// Takes the words by value because argv needs writable characters, and these stay alive until
// ParseSimOptions returns. The program's name goes in before any pointer is taken, since inserting
// moves the strings.
bool Parse(std::vector<std::string> words, SimOptions& options, std::string& error) {
  words.insert(words.begin(), "kt90rx-sim");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  return ParseSimOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

// The help's option lines read "  --name [PLACEHOLDER]  what it does"; a placeholder in
// capitals means the option takes a value.
TEST(SimOptions, EveryOptionTheHelpNamesIsTaken) {
  std::istringstream help(SimUsage());
  int named = 0;
  for (std::string line; std::getline(help, line);) {
    std::istringstream words(line);
    std::string name, placeholder;
    words >> name >> placeholder;
    if (name.rfind("--", 0) != 0) continue;
    ++named;
    std::vector<std::string> args = {name};
    // An option without a value has the first word of its description here, and a lower-case
    // letter in that word rules it out as a placeholder.
    bool takesValue = !placeholder.empty() &&
                      placeholder.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
    if (takesValue) args.push_back(placeholder == "F" || placeholder == "DIR" ? "/tmp/x" : "5");
    SimOptions options;
    std::string error;
    EXPECT_TRUE(Parse(args, options, error)) << name << ": " << error;
  }
  // Without this the test would pass on a help text in which no option line was found.
  EXPECT_GT(named, 0);
}

struct CommandLine {
  std::vector<std::string> words;
  bool taken;
};

// The refused rows cover an unknown name, a missing value, zero, trailing letters, a negative
// number and one too large for 64 bits.
const CommandLine CommandLines[] = {
    {{"--fast", "--split-prompts", "50", "--chatter", "2048"}, true},
    {{"--bogus"}, false},
    {{"--report"}, false},
    {{"--timeout", "0"}, false},
    {{"--chatter", "12x"}, false},
    {{"--hangup-after", "-3"}, false},
    {{"--split-prompts", "99999999999999999999"}, false},
    {{"--prompt-delay", "0"}, false},
};

TEST(SimOptions, CommandLinesAreTakenOrRefusedWithAReason) {
  for (const CommandLine& line : CommandLines) {
    SCOPED_TRACE(line.words[0]);
    SimOptions options;
    std::string error;
    EXPECT_EQ(Parse(line.words, options, error), line.taken);
    // The error text must be empty exactly when the line is taken, so a refusal without a reason
    // fails too.
    EXPECT_EQ(error.empty(), line.taken) << error;
  }
}

TEST(SimOptions, ValuesLandInTheirFields) {
  SimOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"--split-prompts", "50", "--expect-dir", "/x", "--no-info"}, options, error));
  EXPECT_EQ(options.splitPromptMs, 50);
  EXPECT_EQ(options.expectDir, "/x");
  EXPECT_TRUE(options.noInfo);
  // The two names begin alike, so this shows that --no-info sets its own flag and not the other.
  EXPECT_FALSE(options.noInfoOnce);
}

}  // namespace
