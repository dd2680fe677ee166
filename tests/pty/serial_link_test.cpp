#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "fake_main_window.h"
#include "os_port.h"
#include "os_thread.h"
#include "pty_pair.h"
#include "serial_link.h"

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

std::string Drain() {
  std::string got;
  std::uint8_t byte;
  while (FetchByte(byte)) got.push_back(static_cast<char>(byte));
  return got;
}

TEST(ReceiveQueue, OverflowKeepsOnlyTheNewestBytes) {
  struct Case {
    std::size_t written;
    std::size_t visible;
  } cases[] = {{0, 0}, {5, 5}, {1023, 1023}, {1024, 0}, {1024 + 6, 6}};
  for (const Case& c : cases) {
    ClearQueue();
    for (std::size_t i = 0; i < c.written; ++i) QueueByte(static_cast<std::uint8_t>(i % 251));
    std::string got = Drain();
    ASSERT_EQ(got.size(), c.visible) << c.written << " written";
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(static_cast<std::uint8_t>(got[i]), (c.written - c.visible + i) % 251);
  }
  std::uint8_t byte = 7;
  EXPECT_FALSE(FetchByte(byte));
  EXPECT_EQ(byte, 0);
}

class SerialLinkOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenPtyPair(pty));
    ClearQueue();
    SerialPort.portName = pty.slavePath;
    OpenPort();
    ASSERT_TRUE(ConfigureLine(38400));
  }
  void TearDown() override {
    ClosePort();
    ClosePtyPair(pty);
  }
  PtyPair pty;
};

TEST_F(SerialLinkOnPty, SendsExactBytesAtTheConfiguredSpeed) {
  EXPECT_EQ(SlaveSpeed(pty), 38400u);
  std::string bytes("AATE\r\0\xff" "Y", 8);
  ASSERT_TRUE(SendBytes(bytes.data(), bytes.size()));
  EXPECT_EQ(ReadMaster(pty, bytes.size(), 2000), bytes);
  ASSERT_TRUE(ConfigureLine(115200));
  EXPECT_EQ(SlaveSpeed(pty), 115200u);
  EXPECT_FALSE(ConfigureLine(9600)) << "only the adapter's two speeds are offered";
}

TEST_F(SerialLinkOnPty, SecondOpenOfAnOpenPortFails) {
  OsPortHandle second;
  std::string error;
  EXPECT_FALSE(OsOpenPort(pty.slavePath.c_str(), second, error));
  EXPECT_EQ(second, NoPortHandle);
  EXPECT_FALSE(error.empty());
}

TEST_F(SerialLinkOnPty, AwaitReplyStopsAtTheCountedLineFeedAndLeavesTheRestQueued) {
  ASSERT_TRUE(StartReader());
  WriteMaster(pty, std::string("\r\nKT90\0RX\r\n\r\nOK\r\nrest", 21));
  ReplyText reply;
  ASSERT_TRUE(AwaitReply(reply, 4, 2));
  EXPECT_EQ(reply.bytes, std::string("\r\nKT90\0RX\r\n\r\nOK\r\n", 17));
  EXPECT_TRUE(reply.Contains("RX")) << "the search sees bytes after a NUL";
  EXPECT_FALSE(AwaitReply(reply, 1, 1)) << "no line feed follows";
  EXPECT_EQ(reply.bytes, "rest");
}

// The real clock under the POSIX seams: a wait is judged from below only, at nine tenths of
// its span, which no load can bend; how long it takes at most is judged exactly in the
// virtual world. A clock or sleep running at half speed fails here.
constexpr long OwedShare(long ms) { return ms * 9 / 10; }

TEST_F(SerialLinkOnPty, AwaitReplyWaitsOutItsTimeLimit) {
  ASSERT_TRUE(StartReader());
  WriteMaster(pty, "\r\nOK\r\n");  // one answer where two are awaited
  ReplyText reply;
  auto start = Clock::now();
  EXPECT_FALSE(AwaitReply(reply, 4, 2));
  EXPECT_GE(MsSince(start), OwedShare(4000));
  EXPECT_EQ(reply.bytes, "\r\nOK\r\n");
}

TEST_F(SerialLinkOnPty, StopReaderReturnsWithTheReaderEndedAndThePortClosed) {
  ASSERT_TRUE(StartReader());
  ASSERT_TRUE(StartReader()) << "a running reader is kept";
  WriteMaster(pty, "\r\nOK\r\n");
  ReplyText reply;
  ASSERT_TRUE(AwaitReply(reply, 4, 1));
  StopReader();
  EXPECT_FALSE(SerialPort.ReaderRunning.load());
  EXPECT_FALSE(SerialPort.PortOpen);
  EXPECT_EQ(SerialPort.handle, NoPortHandle);
  StopReader();  // no reader: nothing happens
  OsPortHandle again;
  std::string error;
  ASSERT_TRUE(OsOpenPort(pty.slavePath.c_str(), again, error)) << "the port was released";
  OsClosePort(again);
}

TEST_F(SerialLinkOnPty, PurgeDropsInputNobodyHasRead) {
  WriteMaster(pty, "unread bytes");
  std::uint32_t waiting = 0, errors = 0;
  for (int i = 0; i < 100 && waiting == 0; ++i) OsBytesWaiting(SerialPort.handle, waiting, errors);
  ASSERT_EQ(waiting, 12u);
  OsPurgeInput(SerialPort.handle);
  ASSERT_TRUE(OsBytesWaiting(SerialPort.handle, waiting, errors));
  EXPECT_EQ(waiting, 0u);
}

// The reader fills the queue while the consumer drains it. The adapter keeps at most two
// chunks ahead of what the consumer has taken, well inside the queue's 1024 bytes, so a
// consumer kept from the cores by other load loses nothing and every byte must arrive, in
// order.
TEST_F(SerialLinkOnPty, ReaderAndConsumerRunSideBySide) {
  constexpr std::size_t Chunk = 200;
  ASSERT_TRUE(StartReader());
  std::string sent;
  for (int i = 0; i < 20000; ++i) sent.push_back(static_cast<char>('A' + i % 26));
  std::atomic<std::size_t> taken{0};
  std::atomic<bool> stop{false};
  std::thread adapter([&] {
    for (std::size_t at = 0; at < sent.size() && !stop.load(); at += Chunk) {
      while (taken.load() + 2 * Chunk < at + Chunk && !stop.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      WriteMaster(pty, sent.substr(at, Chunk));
    }
  });
  std::string got;
  auto start = Clock::now();
  while (got.size() < sent.size() && MsSince(start) < 60000) {
    got += Drain();
    taken.store(got.size());
  }
  stop.store(true);
  adapter.join();
  EXPECT_EQ(got, sent);
}

TEST(SerialLink, PortsThatCannotBeUsedFailCleanly) {
  for (const char* name : {"/nonexistent/ttyKT", "/dev/null", ""}) {
    SerialPort.portName = name;
    OpenPort();
    EXPECT_TRUE(SerialPort.PortOpen) << "set by the attempt itself";
    EXPECT_FALSE(ConfigureLine(38400)) << name;
    ClosePort();
    EXPECT_FALSE(SerialPort.PortOpen);
    EXPECT_EQ(SerialPort.handle, NoPortHandle);
  }
  EXPECT_TRUE(FakeMainWindow.messages.empty());
}

TEST_F(SerialLinkOnPty, AVanishedDeviceEndsTheWaitAtOnceAndKeepsWhatArrivedBefore) {
  ASSERT_TRUE(StartReader());
  WriteMaster(pty, "\r\nOK\r\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Both ends gone, as when a USB adapter is pulled out: reads and writes fail from now on.
  ClosePtyPair(pty);
  ReplyText reply;
  auto start = Clock::now();
  // A time limit no stall comes near: ending before half of it is ending on the loss.
  EXPECT_FALSE(AwaitReply(reply, 60, 2));
  EXPECT_LT(MsSince(start), 30000) << "gave up on the vanished device, not on the time limit";
  EXPECT_EQ(reply.bytes, "\r\nOK\r\n");
  EXPECT_TRUE(SerialPort.LineLost.load());
  EXPECT_FALSE(SendBytes("AATE\r", 5));
  StopReader();
  EXPECT_FALSE(SerialPort.PortOpen);
}

bool HeldExclusively(int fd) {
  int exclusive = 0;
  return ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

TEST(PortOpen, ExclusiveModeIsLeftToTheProgramThatSetIt) {
  PtyPair pty;
  ASSERT_TRUE(OpenPtyPair(pty));
  // The other program's descriptor is this process's own, which /proc cannot tell from the
  // open's: only its exclusive mode says the port is taken.
  int other = ::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  OsPortHandle handle;
  std::string error;
  // Another program holds the port exclusively (root passes the kernel's own check).
  ASSERT_EQ(::ioctl(other, TIOCEXCL), 0);
  EXPECT_FALSE(OsOpenPort(pty.slavePath.c_str(), handle, error));
  EXPECT_NE(error.find("in use by another program"), std::string::npos) << error;
  EXPECT_TRUE(HeldExclusively(other)) << "the other program's exclusive mode was cleared";
  // Nobody else holds it: this program's own mode lasts while it has the port.
  ASSERT_EQ(::ioctl(other, TIOCNXCL), 0);
  ASSERT_TRUE(OsOpenPort(pty.slavePath.c_str(), handle, error)) << error;
  EXPECT_TRUE(HeldExclusively(other));
  OsClosePort(handle);
  EXPECT_FALSE(HeldExclusively(other));
  ::close(other);
  ClosePtyPair(pty);
}

TEST(SerialLink, PauseTenthsWaitsOutItsSpan) {
  for (int tenths : {8, 20}) {
    auto start = Clock::now();
    PauseTenths(tenths);
    EXPECT_GE(MsSince(start), OwedShare(tenths * 100)) << tenths << " tenths";
  }
}

}  // namespace
