// The conversation trace: its text form of bytes, and the file it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pty_pair.h"
#include "serial_link.h"
#include "trace.h"
#include "trace_text.h"
#include "whole_file.h"

namespace {

std::string TempPath(const char* what) {
  return "/tmp/kt90-trace-test-" + std::to_string(::getpid()) + "-" + what;
}

TEST(TraceText, BytesRoundTripThroughTheirEscapedForm) {
  struct Case {
    std::string raw;
    const char* text;
  } cases[] = {
      {"AATE\r", "AATE\\r"},
      {"\r\nOK\r\n", "\\r\\nOK\\r\\n"},
      {std::string("\0\0Y or S ?", 10), "\\0\\0Y or S ?"},
      {"a\\b\tc", "a\\\\b\\tc"},
      {"\x1b[A\x7f\xff", "\\x1B[A\\x7F\\xFF"},
      {":10000000FF\r", ":10000000FF\\r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeBytes(c.raw.data(), c.raw.size()), c.text);
    std::string back;
    EXPECT_TRUE(UnescapeBytes(c.text, back)) << c.text;
    EXPECT_EQ(back, c.raw) << c.text;
  }
  EXPECT_EQ(EscapeBytes("\xe4\xb8\xad\n", 4, true), "\xe4\xb8\xad\\n");
}

TEST(TraceText, MalformedEscapesAreRefused) {
  for (const char* text : {"\\", "ab\\q", "\\x4", "\\xG1", "end\\x"}) {
    std::string bytes;
    EXPECT_FALSE(UnescapeBytes(text, bytes)) << text;
  }
}

TEST(TraceFile, LinesForBytesSpeedsAndEventsInTheOrderGiven) {
  std::string path = TempPath("lines");
  ::unlink(path.c_str());
  std::string error;
  ASSERT_TRUE(TraceOpen(path.c_str(), error)) << error;
  TraceEvent("open", "/dev/ttyUSB0");
  TraceSpeed(38400);
  TraceBytes(true, "AATE\r", 5);
  TraceBytes(false, "\r\nOK\r\n", 6);
  TraceSpeed(115200);
  TraceBytes(true, "Y", 1);
  TraceEvent("answer", "yes");
  ASSERT_TRUE(TraceClose(error)) << error;
  // Nothing is traced once the file is closed.
  TraceBytes(true, "late", 4);
  std::string text = ReadWholeFile(path);
  struct stat facts;
  ASSERT_EQ(::stat(path.c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 0777, 0600u);
  ::unlink(path.c_str());
  EXPECT_EQ(text.find("late"), std::string::npos);
  const char* expected[] = {" open /dev/ttyUSB0\n", " speed 38400\n", " tx 38400 AATE\\r\n",
                            " rx 38400 \\r\\nOK\\r\\n\n", " speed 115200\n", " tx 115200 Y\n",
                            " answer yes\n"};
  std::size_t at = 0;
  for (const char* line : expected) {
    std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " in order in\n" << text;
    at = found + 1;
  }
}

TEST(TraceFile, TheSerialLinkTracesBothWaysWithTheSpeedAndTheOpenAndClose) {
  std::string path = TempPath("link");
  ::unlink(path.c_str());
  PtyPair pty;
  ASSERT_TRUE(OpenPtyPair(pty));
  std::string error;
  ASSERT_TRUE(TraceOpen(path.c_str(), error)) << error;
  ClearQueue();
  SerialPort.portName = pty.slavePath;
  OpenPort();
  ASSERT_TRUE(ConfigureLine(38400));
  ASSERT_TRUE(StartReader());
  ASSERT_TRUE(SendBytes("AATE\r", 5));
  EXPECT_EQ(ReadMaster(pty, 5, 2000), "AATE\r");
  WriteMaster(pty, std::string("\r\nOK\0\r\n", 7));
  ReplyText reply;
  EXPECT_TRUE(AwaitReply(reply, 4, 1));
  ASSERT_TRUE(ConfigureLine(115200));
  ASSERT_TRUE(SendBytes("Y", 1));
  ClosePort();
  ClosePtyPair(pty);
  ASSERT_TRUE(TraceClose(error)) << error;
  std::string text = ReadWholeFile(path);
  ::unlink(path.c_str());
  std::vector<std::string> expected = {" open " + pty.slavePath + "\n", " speed 38400\n",
                                       " tx 38400 AATE\\r\n", " rx 38400 \\r\\nOK\\0\\r\\n\n",
                                       " speed 115200\n", " tx 115200 Y\n", " close\n"};
  std::size_t at = 0;
  for (const std::string& line : expected) {
    std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " in order in\n" << text;
    at = found + 1;
  }
}

TEST(TraceFile, EveryChunkOfTwoThreadsArrivesOnce) {
  std::string path = TempPath("threads");
  ::unlink(path.c_str());
  std::string error;
  ASSERT_TRUE(TraceOpen(path.c_str(), error)) << error;
  constexpr int Chunks = 2000;
  auto send = [](char side) {
    for (int i = 0; i < Chunks; ++i) {
      std::string chunk = side + std::to_string(i) + ";";
      TraceBytes(side == 't', chunk.data(), chunk.size());
    }
  };
  std::thread other(send, 'r');
  send('t');
  other.join();
  ASSERT_TRUE(TraceClose(error)) << error;
  std::string text = ReadWholeFile(path);
  ::unlink(path.c_str());
  for (int i = 0; i < Chunks; i += 97) {
    for (const char* side : {" tx 0 t", " rx 0 r"}) {
      std::string line = side + std::to_string(i) + ";\n";
      std::size_t found = text.find(line);
      ASSERT_NE(found, std::string::npos) << line;
      EXPECT_EQ(text.find(line, found + 1), std::string::npos) << line;
    }
  }
}

TEST(TraceFile, RefusesLinksOtherFilesAndPlacesItCannotWrite) {
  std::string target = TempPath("target");
  std::string link = TempPath("link");
  std::string hardLink = TempPath("hard");
  { std::ofstream(target) << "someone's file\n"; }
  ::unlink(link.c_str());
  ::unlink(hardLink.c_str());
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  ASSERT_EQ(::link(target.c_str(), hardLink.c_str()), 0);
  for (const std::string& path : {link, hardLink, std::string("/nonexistent/dir/trace"),
                                  std::string("/tmp")}) {
    std::string error;
    EXPECT_FALSE(TraceOpen(path.c_str(), error)) << path;
    EXPECT_FALSE(error.empty()) << path;
  }
  EXPECT_EQ(ReadWholeFile(target), "someone's file\n");
  for (const std::string& path : {target, link, hardLink}) ::unlink(path.c_str());
}

TEST(TraceFile, AnEarlierTraceOfOursIsReplacedAndMadePrivate) {
  std::string path = TempPath("again");
  { std::ofstream(path) << "an old trace that is much longer than the new one\n"; }
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  std::string error;
  ASSERT_TRUE(TraceOpen(path.c_str(), error)) << error;
  TraceEvent("outcome", "new");
  ASSERT_TRUE(TraceClose(error)) << error;
  std::string text = ReadWholeFile(path);
  struct stat facts;
  ASSERT_EQ(::stat(path.c_str(), &facts), 0);
  ::unlink(path.c_str());
  EXPECT_EQ(facts.st_mode & 0777, 0600u);
  EXPECT_EQ(text.find("old trace"), std::string::npos);
  EXPECT_NE(text.find(" outcome new\n"), std::string::npos);
}

}  // namespace
