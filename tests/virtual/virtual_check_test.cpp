// kt90rx-downloader --check in the virtual world: what it says, its exit status, and that
// the adapter received the check's commands at the command speed and nothing more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "message_box.h"
#include "texts.h"
#include "virtual_run.h"

namespace {

// One run of --check: the adapter's options, and what must and must not come of it.
struct CheckScenario {
  const char* name;
  std::vector<std::string> adapter;
  int exitStatus;
  std::vector<std::string> shown;  // printed, or set as the status line
  std::vector<std::string> notShown;
  std::vector<std::string> received;  // the commands' texts, in order
};

// The received lists show where the check stops: a wrong model or no identification ends it before
// AATI5, while an adapter silent only to AATI5 has been sent all three. These texts are compared
// whole, so a CR counts where a row has one.
const CheckScenario CheckScenarios[] = {
    {"right adapter", {}, 0,
     {"model: KT90RX PHS DATA ADAPTER", "firmware: KT90RX FIRMWARE VER 2.10 2001/03/15"},
     {"[", text::Upgrading}, {"AATE", "AATI2", "AATI5"}},
    {"wrong model", {"--wrong-model"}, 1,
     {"model: XY-100 DATA CARD", Box(text::CaptionError, text::WrongModel)},
     {"firmware:", text::ModelConfirmed}, {"AATE", "AATI2"}},
    {"no answer", {"--no-answer"}, 1, {Box(text::CaptionStatus, text::CheckConnection)},
     {"model:", "firmware:"}, {"AATE", "AATI2"}},
    {"no answer to the information", {"--no-info"}, 1,
     {"model: KT90RX PHS DATA ADAPTER", Box(text::CaptionStatus, text::CheckPower)},
     {"firmware:"}, {"AATE", "AATI2", "AATI5"}},
    {"flash loader already waiting", {"--loader-active"}, 1,
     {"flash loader is waiting", "without --check"}, {"model:", text::ModelConfirmed},
     {"AATE\r"}},
};

// GoogleTest finds this by the argument's type, so it must stay in that type's namespace; a
// failure then prints the row's name.
void PrintTo(const CheckScenario& s, std::ostream* out) { *out << s.name; }

class VirtualCheckCommand : public ::testing::TestWithParam<CheckScenario> {};

TEST_P(VirtualCheckCommand, SaysWhatAnsweredAndSendsNothingMore) {
  const CheckScenario& s = GetParam();
  VirtualCheck check = RunVirtualCheck(s.adapter);
  std::string said = check.output;
  // Printed output and status lines are searched as one text. The newline after each status keeps
  // a match from running across two of them.
  for (const std::string& status : check.statuses) said += status + "\n";
  EXPECT_EQ(check.status, s.exitStatus) << said;
  for (const std::string& text : s.shown)
    EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
  for (const std::string& text : s.notShown)
    EXPECT_EQ(said.find(text), std::string::npos) << text << "\n" << said;
  // Compares order and number too, so an extra or repeated command fails.
  EXPECT_EQ(check.commands, s.received) << said;
  // Passes on an empty list; that commands were received at all is checked by the comparison
  // above.
  for (unsigned speed : check.speeds) EXPECT_EQ(speed, 38400u);
  EXPECT_EQ(check.loaderEntries, 0);
}

INSTANTIATE_TEST_SUITE_P(InTheWorld, VirtualCheckCommand, ::testing::ValuesIn(CheckScenarios),
                         NamedCase());

}  // namespace
