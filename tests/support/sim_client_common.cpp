// What a scripted client does whichever way it reaches the simulator (a process on a
// pseudo-terminal, sim_client.cpp; the adapter in the virtual world,
// tests/virtual/virtual_sim_client.cpp): its scratch folder, the report read back, records
// built, steps played.
#include <cstdio>
#include <cstdlib>

#include "sim_client.h"
#include "whole_file.h"

bool MakeScratchFolder(SimRun& sim) {
  // mkdtemp writes the name it chose over the X's, so this must be a writable array.
  char pattern[] = "/tmp/kt90sim-test-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return false;
  sim.folder = pattern;
  return true;
}

std::string Exchange(SimRun& sim, unsigned speed, const std::string& send,
                     const std::string& wanted, int ms) {
  // The text returned on failure isn't empty, so a step that expects silence fails too instead of
  // taking a broken port for a quiet one.
  if (!SetPortSpeed(sim, speed) || !SendText(sim, send)) return "(the port failed)";
  return ReceiveUntil(sim, wanted, ms);
}

std::string ReadReport(const SimRun& sim) { return ReadWholeFile(sim.folder + "/report.json"); }

std::string ReportLine(const std::string& report, const std::string& needle) {
  std::size_t at = report.find(needle);
  if (at == std::string::npos) return "";
  std::size_t start = report.rfind('\n', at);
  // In "a\nbc\nd" the needle "c" is at 3 and the line feed before it at 1, so the line starts at 2
  // and "bc" is returned. On a last line without a line feed, substr stops at the end of the text.
  start = start == std::string::npos ? 0 : start + 1;
  return report.substr(start, report.find('\n', at) - start);
}

long NumberField(const std::string& text, const std::string& key) {
  // The quotes make the key match whole, so "lines" isn't found inside a longer name.
  std::string pattern = "\"" + key + "\": ";
  std::size_t at = text.find(pattern);
  if (at == std::string::npos) return -1;
  return std::strtol(text.c_str() + at + pattern.size(), nullptr, 10);
}

std::string DataRecord(std::uint16_t address, const std::vector<std::uint8_t>& data) {
  // The count takes one byte, so data may hold at most 255 bytes.
  std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(data.size()),
                                     static_cast<std::uint8_t>(address >> 8),
                                     static_cast<std::uint8_t>(address & 0xFF), 0x00};
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  // The checksum brings the sum of all bytes to 0 modulo 256. Address 0x0100 with the single byte
  // 02 sums to 4, which gives FC and the record ":0101000002FC". A sum that is already a multiple
  // of 256 gives 0x100, which the cast turns into 00.
  bytes.push_back(static_cast<std::uint8_t>(0x100 - sum % 0x100));
  std::string text = ":";
  char pair[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    text += pair;
  }
  return text;
}

void PlaySteps(SimRun& sim, const std::vector<Step>& steps,
               const std::vector<std::string>& neverAnswered) {
  for (const Step& step : steps) {
    SCOPED_TRACE(step.send);
    // A step expecting silence always listens for its full time, so each one adds SilenceMs to the
    // case.
    int ms = step.wanted.empty() ? SilenceMs : AnswerMs;
    std::string answer = Exchange(sim, step.speed, step.send, step.wanted, ms);
    if (step.wanted.empty()) {
      EXPECT_EQ(answer, "");
    } else {
      EXPECT_TRUE(Holds(answer, step.wanted)) << answer;
    }
    // Checked on silent steps as well. An empty string here would fail every step, since any text
    // holds it.
    for (const std::string& never : neverAnswered) EXPECT_FALSE(Holds(answer, never)) << answer;
  }
}

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}
