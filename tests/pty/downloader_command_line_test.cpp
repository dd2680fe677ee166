// The Linux program's command line: its help and its usage errors. Nothing here opens a
// port: every case ends before one would be.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "downloader_process.h"
#include "text_lines.h"

namespace {

constexpr std::size_t LongestLine = 80;
constexpr std::size_t DescriptionColumn = 25;

// The option rows: from the first line that starts with an option to the blank line after.
std::vector<std::string> OptionRows(const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    if (rows.empty() && line.rfind("  --", 0) != 0) continue;
    if (line.empty()) break;
    rows.push_back(line);
  }
  return rows;
}

TEST(DownloaderHelp, FitsEightyColumnsInTwoAlignedColumns) {
  DownloaderRun run = RunDownloader("/dev/null", DownloaderArguments({"--help"}));
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  std::vector<std::string> lines = Lines(run.output);
  for (const std::string& line : lines) EXPECT_LE(line.size(), LongestLine) << line;
  std::vector<std::string> rows = OptionRows(lines);
  ASSERT_GT(rows.size(), 10u) << run.output;
  for (const std::string& row : rows) {
    ASSERT_GT(row.size(), DescriptionColumn) << row;
    // An option that ran into its description leaves no blank before the column.
    EXPECT_EQ(row[DescriptionColumn - 1], ' ') << row;
    EXPECT_NE(row[DescriptionColumn], ' ') << row;
    bool continuation = row.find_first_not_of(' ') == DescriptionColumn;
    EXPECT_TRUE(continuation || row.rfind("  --", 0) == 0) << row;
  }
  EXPECT_NE(run.output.find("  --find [DEVICE...]     look for the adapter"), std::string::npos)
      << run.output;
}

struct UsageError {
  const char* name;
  std::vector<std::string> arguments;
  const char* said;
};

class DownloaderUsageError : public testing::TestWithParam<UsageError> {};

TEST_P(DownloaderUsageError, IsAUsageErrorNamingWhatIsMissing) {
  DownloaderRun run = RunDownloader("/dev/null", DownloaderArguments(GetParam().arguments));
  EXPECT_EQ(run.exitStatus, 2) << run.output;
  EXPECT_NE(run.output.find(GetParam().said), std::string::npos) << run.output;
}

// Each run is "--port /dev/null --allow-stand-in" and then these.
INSTANTIATE_TEST_SUITE_P(
    Options, DownloaderUsageError,
    testing::Values(
        UsageError{"port last", {"--port"}, "kt90rx-downloader: --port needs a DEVICE"},
        UsageError{"port before an option", {"--port", "--check"}, "--port needs a DEVICE"},
        UsageError{"trace", {"--trace"}, "kt90rx-downloader: --trace needs a FILE"},
        UsageError{"firmware", {"--firmware", "--check"},
                     "kt90rx-downloader: --firmware needs a DIR"},
        UsageError{"unknown", {"--flash"}, "unknown argument '--flash'"},
        UsageError{"station with a port", {"--station"},
                   "--station takes no --port, --check, --find or --json"},
        UsageError{"report without station", {"--report", "/tmp/r"},
                   "--report and --report-csv go with --station"}),
    NamedCase());

}  // namespace
