/*
 * Feeds bytes one at a time to PromptArrived, whose text the caller keeps between calls, and
 * checks at which byte a prompt is recognised and what text remains.
 */
#include <gtest/gtest.h>

#include <string>

#include "adapter_commands.h"
#include "prompt_text.h"

namespace {

// Feeds `bytes` and returns the offsets after which the prompt was recognised.
std::string Feed(std::string& text, const std::string& bytes, const char* prompt) {
  std::string seenAt;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (PromptArrived(text, static_cast<std::uint8_t>(bytes[i]), prompt))
      seenAt += std::to_string(i) + " ";
    EXPECT_LE(text.size(), PromptTextLimit);
  }
  return seenAt;
}

TEST(PromptText, RecognisesPromptsAsTheLoaderSendsThem) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* prompt;
    // 95 x and 17 more characters put the last byte at offset 111; NUL bytes count in the offset
    // though the match passes over them.
    std::string seenAt;
  } cases[] = {
      {"plain", "\r\nErase? Y or N\r\n", adapter::EraseQuestion, "14 "},
      {"NUL bytes inside", std::string("\0Y or\0 S ?", 10), adapter::SelectQuestion, "9 "},
      {"case matters", "y or n", adapter::EraseQuestion, ""},
      {"twice", "Y or NY or N", adapter::EraseQuestion, "5 11 "},
      {"straddles the limit", std::string(95, 'x') + "--> Please UPLOAD", adapter::UploadRequest,
       "111 "},
      {"after a long flood", std::string(5000, '.') + "Y or S ?", adapter::SelectQuestion,
       "5007 "},
  };
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(Feed(text, c.bytes, c.prompt), c.seenAt) << c.name;
  }
}

TEST(PromptText, EmptiedOnceThePromptIsSeen) {
  std::string text;
  Feed(text, "chatter Y or N", adapter::EraseQuestion);
  EXPECT_TRUE(text.empty());
  // The same text goes on to a different prompt, so anything left of the first would stand in
  // front of these four letters.
  Feed(text, "left", adapter::SelectQuestion);
  EXPECT_EQ(text, "left");
}

}  // namespace
