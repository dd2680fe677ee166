/*
 * Writes the results of a station run as JSON lines and as CSV, each only when its path was given.
 * StationReportsUsable is asked before the ports are probed; WriteStationReports runs after the
 * children have ended and turns each record of StationPorts into one line, with a summary line
 * closing the JSON. Both formats take outcome, reason and model from the same functions, so they
 * agree. Each text is complete in memory before WriteWhole puts it in place.
 */
#include "station_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "command_line.h"
#include "json_events.h"
#include "json_text.h"
#include "kt90_version.h"
#include "station.h"
#include "station_view.h"

namespace {

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  // report.csv gives ".", /report.csv gives "/" and out/report.csv gives "out".
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool FolderTakes(const std::string& path) {
  // An empty path means the report was not asked for. The folder's permissions are what count,
  // since WriteWhole creates a new file there and renames it.
  if (path.empty() || ::access(FolderOf(path).c_str(), W_OK | X_OK) == 0) return true;
  std::fprintf(stderr, "kt90rx-downloader: cannot write the report %s: %s. Nothing was sent.\n",
               path.c_str(), std::strerror(errno));
  return false;
}

const char* VerdictWord(ProbeVerdict verdict) {
  // These words are written to the JSON as they stand, and ReasonOf derives its reasons from them,
  // so changing one changes what readers of the reports see.
  switch (verdict) {
    case ProbeVerdict::CannotOpen: return "cannot open";
    case ProbeVerdict::NoAnswer: return "no answer";
    case ProbeVerdict::AnotherDevice: return "another device";
    case ProbeVerdict::Adapter: return "adapter";
    case ProbeVerdict::AdapterInLoader: return "adapter in loader";
  }
  return "";
}

// Why a port did not complete: its run's reason, or for a port not flashed what the probe
// found there.
std::string ReasonOf(const StationPortRecord& port) {
  if (port.completed) return "";
  if (port.flashed) return port.reason;
  // "no answer" becomes "no-answer", in the style of the reasons a run gives.
  std::string word = VerdictWord(port.probe.verdict);
  for (char& c : word)
    if (c == ' ') c = '-';
  return word;
}

// The model line: from the run, else from the probe.
std::string ModelOf(const StationPortRecord& port) {
  if (!port.model.empty()) return port.model;
  // The probe's detail is used as a model only for the verdict Adapter; with another verdict the
  // model stays empty.
  return port.probe.verdict == ProbeVerdict::Adapter ? port.probe.detail : "";
}

void StringOrNull(JsonObject& record, const char* key, const std::string& value) {
  // Empty means unknown in the port records; writing null keeps the key present in each line.
  if (value.empty()) JsonNull(record, key);
  else JsonString(record, key, value);
}

JsonObject ProbeJson(const PortProbe& probe) {
  JsonObject object;
  JsonString(object, "verdict", VerdictWord(probe.verdict));
  JsonString(object, "text", VerdictText(probe));
  return object;
}

std::string AdapterLine(const StationPortRecord& port) {
  JsonObject record;
  JsonString(record, "type", "adapter");
  JsonString(record, "port", port.probe.port);
  StringOrNull(record, "by_id", port.described.byId);
  StringOrNull(record, "by_path", port.described.byPath);
  JsonNested(record, "usb", UsbJson(port.described));
  JsonNested(record, "probe", ProbeJson(port.probe));
  JsonString(record, "outcome", StationOutcome(port));
  // A port that was not flashed still holds the defaults -1 and 0 for exit status and seconds, so
  // null is written in place of them.
  if (port.flashed) JsonNumber(record, "exit", port.exitStatus);
  else JsonNull(record, "exit");
  StringOrNull(record, "reason", ReasonOf(port));
  StringOrNull(record, "model", ModelOf(port));
  StringOrNull(record, "firmware", port.firmware);
  JsonNumber(record, "image_bytes", static_cast<double>(port.sent));
  if (port.flashed) JsonNumber(record, "seconds", port.seconds, 3);
  else JsonNull(record, "seconds");
  return JsonClosed(record) + "\n";
}

std::string SummaryLine(const std::string& started, const std::string& ended) {
  int completed = 0, notCompleted = 0, notFlashed = 0;
  // Each port falls into exactly one count, and an outcome other than the first two goes to
  // `notFlashed`, so the three add up to the number of ports.
  for (const StationPortRecord& port : StationPorts) {
    std::string outcome = StationOutcome(port);
    (outcome == "completed" ? completed : outcome == "not completed" ? notCompleted : notFlashed)++;
  }
  JsonObject record;
  JsonString(record, "type", "summary");
  JsonNumber(record, "schema", JsonSchemaVersion);
  JsonNumber(record, "completed", completed);
  JsonNumber(record, "not_completed", notCompleted);
  JsonNumber(record, "not_flashed", notFlashed);
  JsonString(record, "images_sha256", ImageSetDigest());
  JsonString(record, "tool_version", KT90_VERSION);
  JsonString(record, "started", started);
  JsonString(record, "ended", ended);
  return JsonClosed(record) + "\n";
}

// A field a spreadsheet would take for a formula is shown as text.
std::string CsvField(const std::string& value, bool text) {
  std::string field = value;
  if (text && !field.empty() && std::strchr("=+-@\t\r", field[0]) != nullptr) field = "'" + field;
  std::string quoted = "\"";
  // Quotes inside a field are doubled, so a"b is written as "a""b". The apostrophe put before a
  // formula lands inside the quotes: =1+2 becomes "'=1+2".
  for (char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string CsvLine(const StationPortRecord& port) {
  const PortDescription& d = port.described;
  // An id such as 1a2b:3c4d is split into 1a2b and 3c4d. Without a colon the whole id goes to the
  // vendor column and the product column stays empty.
  std::size_t colon = d.usbId.find(':');
  // The values here and in the lines below must keep the column order of CsvHeader.
  std::vector<std::string> texts = {
      port.probe.port, d.byId, d.byPath, d.usbId.substr(0, colon),
      colon == std::string::npos ? "" : d.usbId.substr(colon + 1), d.serial, d.manufacturer,
      d.product, VerdictText(port.probe), StationOutcome(port)};
  std::string line;
  for (const std::string& value : texts) line += CsvField(value, true) + ",";
  line += (port.flashed ? std::to_string(port.exitStatus) : "") + ",";
  line += CsvField(ReasonOf(port), true) + ",";
  line += CsvField(ModelOf(port), true) + "," + CsvField(port.firmware, true) + ",";
  // Stays empty for a port that was not flashed, where the JSON has null.
  char seconds[32] = "";
  if (port.flashed) std::snprintf(seconds, sizeof seconds, "%.3f", port.seconds);
  return line + std::to_string(port.sent) + "," + seconds + "\r\n";
}

constexpr const char* CsvHeader =
    "port,by_id,by_path,usb_vendor_id,usb_product_id,usb_serial,usb_manufacturer,"
    "usb_product,probe,outcome,exit,reason,model,firmware,image_bytes,seconds\r\n";

// Written beside the file and renamed over it: a reader sees the old report or the new
// one, never half of one; a link at that name is replaced, not followed.
bool WriteWhole(const std::string& path, const std::string& text) {
  // Same folder as the report, because rename works only within one file system. O_EXCL makes the
  // open fail if a file or link of this name exists already.
  const std::string partial = path + ".partial-" + std::to_string(::getpid());
  int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  bool written = fd >= 0;
  // write may take fewer bytes than offered; the next round goes on from `done`.
  for (std::size_t done = 0; written && done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  // The bytes are forced to disk before the rename gives them the report's name.
  written = written && ::fsync(fd) == 0;
  if (fd >= 0 && ::close(fd) != 0) written = false;
  if (written && ::rename(partial.c_str(), path.c_str()) == 0) return true;
  std::fprintf(stderr, "kt90rx-downloader: cannot write the report %s: %s\n", path.c_str(),
               std::strerror(errno));
  // Only a file this call created is removed; if the open failed, the name may belong to something
  // else.
  if (fd >= 0) ::unlink(partial.c_str());
  return false;
}

}  // namespace

bool StationReportsUsable() {
  return FolderTakes(TermOptions.reportPath) && FolderTakes(TermOptions.reportCsvPath);
}

bool WriteStationReports(const std::string& started, const std::string& ended) {
  bool written = true;
  if (!TermOptions.reportPath.empty()) {
    std::string text;
    for (const StationPortRecord& port : StationPorts) text += AdapterLine(port);
    written = WriteWhole(TermOptions.reportPath, text + SummaryLine(started, ended)) && written;
  }
  if (!TermOptions.reportCsvPath.empty()) {
    std::string text = CsvHeader;
    for (const StationPortRecord& port : StationPorts) text += CsvLine(port);
    // WriteWhole stands left of `written`, so a JSON report that failed does not keep the CSV from
    // being tried.
    written = WriteWhole(TermOptions.reportCsvPath, text) && written;
  }
  return written;
}
