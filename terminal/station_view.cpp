/*
 * Shows the ports in StationPorts on standard output, in one of two ways that StationViewBegin
 * picks. Live, StationViewDraw formats a line for each flashed port, moves the cursor up over the
 * previous block and writes the new one, while texts given to StationViewTell are dropped.
 * Otherwise StationViewTell prints them and StationViewDraw does nothing. LinesDrawn and Drawn
 * carry the last block between draws; the cursor must rest just below it, so StationViewAnswered
 * has to follow StationViewAsk before the next draw.
 */
#include "station_view.h"

#include <cstdio>

namespace {

bool Live = false;
int LinesDrawn = 0;  // the live lines now on the screen, just above the cursor
std::string Drawn;   // what they show

constexpr int BarWidth = 20;

// The last `width` characters of `text` at most, so that a long by-id name keeps the end
// that tells the ports apart; characters a terminal could act on are shown as '?'.
std::string Fitted(const std::string& text, std::size_t width, bool keepEnd) {
  std::string shown = text;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < ' ' || c == 0x7f) c = '?';
  if (shown.size() <= width) return shown;
  // The '~' takes one place of the width: at width 14 a longer name keeps its last 13 characters.
  return keepEnd ? "~" + shown.substr(shown.size() - width + 1) : shown.substr(0, width - 1) + "~";
}

std::string ShortName(const std::string& port) {
  return port.rfind("/dev/", 0) == 0 ? port.substr(5) : port;
}

std::string Identity(const StationPortRecord& port) {
  if (!port.model.empty()) return port.model;
  if (port.probe.verdict == ProbeVerdict::AdapterInLoader) return "loader waiting";
  return VerdictText(port.probe);
}

std::string Result(const StationPortRecord& port) {
  if (!port.flashed) return "-";
  // Tested before completed, so that a port still at work shows nothing rather than FAILED.
  if (port.running) return "";
  return port.completed ? "done" : "FAILED";
}

std::string LiveLine(const StationPortRecord& port) {
  // Rounds down: 99 % fills 19 of the 20 places. The percentage must stay within 0 to 100, or one
  // of the two counts below turns negative and becomes a huge size.
  int filled = port.percent * BarWidth / 100;
  std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                    std::string(static_cast<std::size_t>(BarWidth - filled), '.');
  char line[160];
  // At most 79 columns, so that no line wraps on an 80-column screen: StationViewDraw counts one
  // row per line.
  std::snprintf(line, sizeof line, "%-14s %-17s %-11s [%s] %3d%% %s",
                Fitted(ShortName(port.probe.port), 14, true).c_str(),
                Fitted(Identity(port), 17, false).c_str(), Fitted(port.phase, 11, false).c_str(),
                bar.c_str(), port.percent, Result(port).c_str());
  return line;
}

}  // namespace

void StationViewBegin(bool live) { Live = live; }

void StationViewTell(const StationPortRecord& port, const std::string& text) {
  if (Live) return;
  // The upload window's texts are padded for its dialog.
  std::size_t end = text.find_last_not_of(' ');
  // For a text of spaces only, end is npos and end + 1 wraps to 0, which prints an empty text.
  std::printf("%s: %s\n", port.probe.port.c_str(), text.substr(0, end + 1).c_str());
  std::fflush(stdout);
}

void StationViewDraw() {
  if (!Live) return;
  std::string block;
  for (const StationPortRecord& port : StationPorts)
    if (port.flashed) block += "\r\x1b[2K" + LiveLine(port) + "\n";
  if (block == Drawn && LinesDrawn > 0) return;
  if (LinesDrawn > 0) std::printf("\x1b[%dA", LinesDrawn);
  std::fputs(block.c_str(), stdout);
  std::fflush(stdout);
  Drawn = block;
  LinesDrawn = 0;
  for (char c : block) LinesDrawn += c == '\n';
}

void StationViewAsk(const char* question) {
  std::printf("\n%s", question);
  std::fflush(stdout);
}

// Back to the line under the live lines, where the question's blank line began.
void StationViewAnswered() {
  std::fputs("\r\x1b[2K\x1b[A", stdout);
  std::fflush(stdout);
}

std::string StationOutcome(const StationPortRecord& port) {
  if (!port.flashed) return "not flashed";
  return port.completed ? "completed" : "not completed";
}

void StationSummary() {
  int counts[3] = {0, 0, 0};
  std::printf("\n%-22s %-20s %-13s %-14s %s\n", "PORT", "FOUND", "OUTCOME", "REASON", "SECONDS");
  for (const StationPortRecord& port : StationPorts) {
    std::string outcome = StationOutcome(port);
    counts[outcome == "completed" ? 0 : outcome == "not completed" ? 1 : 2] += 1;
    // Rounds to the nearest second: 12.5 gives 13.
    std::string seconds = port.flashed ? std::to_string(static_cast<int>(port.seconds + 0.5)) : "-";
    std::printf("%-22s %-20s %-13s %-14s %s\n", Fitted(ShortName(port.probe.port), 22, true).c_str(),
                Fitted(Identity(port), 20, false).c_str(), outcome.c_str(),
                Fitted(port.reason.empty() ? "-" : port.reason, 14, false).c_str(),
                seconds.c_str());
  }
  std::printf("%d completed, %d not completed, %d not flashed\n", counts[0], counts[1], counts[2]);
  std::fflush(stdout);
}
