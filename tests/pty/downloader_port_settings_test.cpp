// kt90rx-downloader leaves the port's settings as it found them, however the run ends:
// another program (a terminal, the adapter's own tools) finds the port as it left it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "case_name.h"
#include "downloader_process.h"
#include "sim_process.h"
#include "texts.h"

namespace {

// Settings no run of the tool would choose: 1200 bps, two stop bits, waiting for carrier,
// canonical input with its own control characters. (A pseudo-terminal keeps 8 data bits
// and no parity whatever it is told; the test compares what it holds.)
termios Unusual(const termios& base) {
  termios settings = base;
  settings.c_iflag = IGNBRK | INPCK | ISTRIP | IXON;
  settings.c_oflag = OPOST | ONLCR;
  settings.c_cflag = CS7 | PARENB | PARODD | CSTOPB | CREAD | HUPCL;
  settings.c_lflag = ICANON | ISIG;
  settings.c_cc[VMIN] = 5;
  settings.c_cc[VTIME] = 3;
  settings.c_cc[VINTR] = 0x07;
  cfsetispeed(&settings, B1200);
  cfsetospeed(&settings, B1200);
  return settings;
}

bool ReadSettings(const std::string& slave, termios& settings) {
  int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  std::memset(&settings, 0, sizeof settings);
  bool read = ::tcgetattr(fd, &settings) == 0;
  ::close(fd);
  return read;
}

// The slave's settings outlive this descriptor: the simulator holds the master open.
bool WriteSettings(const std::string& slave, const termios& settings) {
  int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  bool written = ::tcsetattr(fd, TCSANOW, &settings) == 0;
  ::close(fd);
  return written;
}

struct EndingCase {
  const char* name;
  DownloaderArguments arguments;
  int exitStatus;
};

DownloaderArguments StoppedBy(int signal, const char* when) {
  DownloaderArguments arguments;
  arguments.signal = signal;
  arguments.signalWhen = when;
  return arguments;
}

const EndingCase Endings[] = {
    {"check", DownloaderArguments{{"--check"}, false}, 0},
    {"whole run", DownloaderArguments{}, 0},
    {"SIGTERM in mid-upload", StoppedBy(SIGTERM, text::Uploading), 1},
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class DownloaderLeavesThePort : public ::testing::TestWithParam<EndingCase> {};

TEST_P(DownloaderLeavesThePort, WithTheSettingsItFound) {
  const EndingCase& c = GetParam();
  SimProcess sim;
  ASSERT_TRUE(StartSim(sim, {"--expect-final-check"}));
  termios before;
  ASSERT_TRUE(ReadSettings(sim.slavePath, before));
  ASSERT_TRUE(WriteSettings(sim.slavePath, Unusual(before)));
  ASSERT_TRUE(ReadSettings(sim.slavePath, before));
  ASSERT_EQ(cfgetospeed(&before), static_cast<speed_t>(B1200));

  DownloaderRun run = RunDownloader(sim.slavePath, c.arguments);
  termios after;
  bool readAfter = ReadSettings(sim.slavePath, after);
  ASSERT_TRUE(StopSim(sim));
  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
  // The run reached the adapter at its own speeds: the settings were changed, then put back.
  EXPECT_GT(ReportCount(sim.report, "\"mode\""), 0) << sim.report;
  ASSERT_TRUE(readAfter);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0) << "byte for byte";
}

INSTANTIATE_TEST_SUITE_P(AgainstSimulator, DownloaderLeavesThePort, ::testing::ValuesIn(Endings), NamedCase());

}  // namespace
