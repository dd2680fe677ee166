/*
 * Splits an answer into escaped, non-empty lines and picks the one to show; an answer holding
 * nothing but OK lines, or no lines, gives an empty string.
 */
#include "answer_lines.h"

#include <vector>

#include "adapter_commands.h"
#include "trace_text.h"

namespace {

// The answer's lines without their CR LF framing, escaped.
std::vector<std::string> AnswerLines(const ReplyText& reply) {
  std::vector<std::string> lines;
  std::string line;
  // The added line feed flushes a last line that arrived without its own ending.
  for (char byte : reply.bytes + "\n") {
    if (byte != '\r' && byte != '\n') {
      line += byte;
      continue;
    }
    if (!line.empty()) lines.push_back(EscapeBytes(line.data(), line.size()));
    line.clear();
  }
  return lines;
}

}  // namespace

std::string AnswerLine(const ReplyText& reply) {
  std::vector<std::string> lines = AnswerLines(reply);
  for (const std::string& line : lines) {
    if (adapter::NamesModel(line)) return line;
  }
  for (const std::string& line : lines) {
    if (line != "OK") return line;
  }
  return "";
}
