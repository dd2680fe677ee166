// Keys as the terminal program reads them: a lone Esc is a key, an arrow or function key's
// escape sequence is none.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "key_reader.h"

namespace {

bool Waiting(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, 0) == 1;
}

// Each write is read to its end before the next: what a person types a while apart.
std::string KeysRead(const std::vector<std::string>& writes) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "<no pipe>";
  std::string keys;
  for (const std::string& bytes : writes) {
    if (::write(pipeEnds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      keys += "<short write>";
    while (Waiting(pipeEnds[0])) {
      char key;
      if (ReadKeyFrom(pipeEnds[0], key)) keys += key;
    }
  }
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  return keys;
}

TEST(KeyReader, LoneEscIsAKeyAndEscapeSequencesAreNone) {
  struct Case {
    const char* name;
    std::vector<std::string> writes;
    std::string keys;
  } cases[] = {
      {"plain keys", {"yn\r"}, "yn\r"},
      {"lone Esc", {"\x1b"}, "\x1b"},
      {"Esc, then a key typed later", {"\x1b", "n"}, "\x1bn"},
      {"arrow up", {"\x1b[A"}, ""},
      {"F1 in application mode", {"\x1bOP"}, ""},
      {"F5", {"\x1b[15~"}, ""},
      {"Ctrl+Right", {"\x1b[1;5C"}, ""},
      {"Alt+x", {"\x1bx"}, ""},
      {"sequences back to back, then a key", {"\x1b[A\x1bOP\x1b[15~y"}, "y"},
      {"a sequence, then a lone Esc", {"\x1b[B", "\x1b"}, "\x1b"},
  };
  for (const Case& c : cases) EXPECT_EQ(KeysRead(c.writes), c.keys) << c.name;
}

TEST(KeyReader, NothingWaitingIsNoKey) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  char key = 0;
  EXPECT_FALSE(ReadKeyFrom(pipeEnds[0], key));
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

}  // namespace
