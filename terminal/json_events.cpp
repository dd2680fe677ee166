/*
 * Turns the trace events and the upload view of a run into JSON Lines on a saved copy of standard
 * output. JsonEventsBegin comes first: it sets RecordsFd, without which the record calls return at
 * once, and registers OnTraceEvent. Status events become records directly, a box waits for its
 * answer, and the last box, the abort answer and the check's outcome are kept for the reason in
 * the end record. Lock is held while a record is built and written, so records from two threads do
 * not mix.
 */
#include "json_events.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "firmware_dir.h"
#include "firmware_images.h"
#include "firmware_info.h"
#include "json_text.h"
#include "kt90_version.h"
#include "os_thread.h"
#include "texts.h"
#include "trace.h"
#include "upload_engine.h"
#include "upload_view_watch.h"
#include "version_up.h"

namespace {

// A few progress records a second are enough for any view; the last one always goes.
constexpr std::uint32_t ProgressGapMs = 250;

// Written under Lock: events come from the UI thread and, for the port's close, the reader.
std::mutex Lock;
// Negative while --json is off; JsonEventsOn tests just this.
int RecordsFd = -1;
std::uint32_t StartTick = 0;
std::string BoxShown;  // "[caption] text" of the box or question awaiting its answer
std::string LastBox;   // of the last box answered
bool AbortAnswered = false;
bool CheckRun = false;
std::string CheckOutcome;  // what --check says of its ending
bool AdapterTold = false;

// UI thread only.
std::string ViewStatus;
long SentBytes = 0;
std::uint32_t LastProgressTick = 0;

JsonObject Record(const char* type) {
  JsonObject record;
  JsonString(record, "type", type);
  // Milliseconds become seconds with three decimals: 1234 ms after the start is written as 1.234.
  JsonNumber(record, "t", (OsTickCount() - StartTick) / 1000.0, 3);
  return record;
}

// The caller holds Lock, which also keeps another thread's record out when a short write makes the
// loop go round again.
void Emit(const JsonObject& record) {
  std::string line = JsonClosed(record) + "\n";
  // One write a line: a reader never sees half a record.
  for (std::size_t done = 0; done < line.size();) {
    ssize_t n = ::write(RecordsFd, line.data() + done, line.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void BoxRecord(const std::string& shown, const std::string& answer) {
  JsonObject record = Record("box");
  // Splits at the first "] ", so a later one stays in the text: "[Error] Wrong" gives the caption
  // "Error" and the text "Wrong". Without that form the caption is empty and the whole string is
  // the text.
  std::size_t close = shown.find("] ");
  bool captioned = !shown.empty() && shown[0] == '[' && close != std::string::npos;
  JsonString(record, "caption", captioned ? shown.substr(1, close - 1) : "");
  JsonString(record, "text", captioned ? shown.substr(close + 2) : shown);
  JsonString(record, "answer", answer);
  Emit(record);
}

void StatusRecord(const std::string& text) {
  JsonObject record = Record("status");
  JsonString(record, "text", text);
  Emit(record);
}

void OnTraceEvent(const char* what, const std::string& text) {
  std::lock_guard<std::mutex> hold(Lock);
  const std::string kind = what;
  if (kind == "status") {
    StatusRecord(text);
  } else if (kind == "message" || kind == "question") {
    // Only remembered here; the record is written when the answer comes, so that it can hold both.
    BoxShown = text;
  } else if (kind == "answer") {
    BoxRecord(BoxShown, text);
    if (BoxShown.find(text::AskAbort) != std::string::npos && text == "yes") AbortAnswered = true;
    LastBox = BoxShown;
    BoxShown.clear();
  } else if (kind == "outcome" && CheckRun) {
    CheckOutcome = text;
  }
}

// The part being sent when `sent` bytes of the set have gone, 1 to 6.
int PartOf(long sent) {
  // `end` is the running total of image lengths, and a boundary still belongs to the part it
  // finishes: with lengths 100 and 50, 100 sent is part 1 and 101 is part 2. A figure past the
  // total gives the last part.
  long end = 0;
  for (int k = 0; k < ImageCount; ++k) {
    end += static_cast<long>(ImageLength(k));
    if (sent <= end) return k + 1;
  }
  return ImageCount;
}

void ProgressRecord(long sent, long total, int percent) {
  JsonObject record = Record("progress");
  JsonNumber(record, "part", PartOf(sent));
  JsonNumber(record, "parts", ImageCount);
  JsonNumber(record, "sent", static_cast<double>(sent));
  JsonNumber(record, "total", static_cast<double>(total));
  JsonNumber(record, "percent", percent);
  Emit(record);
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// What the run showed of why it did not complete.
std::string ShownReason() {
  // Tested first because the abort question itself becomes LastBox, and the box tests below would
  // give another reason.
  if (AbortAnswered) return "aborted";
  // CheckOutcome is filled only in a check run; "flash loader waiting" becomes
  // "flash-loader-waiting".
  if (!CheckOutcome.empty() && CheckOutcome != "right adapter") {
    std::string word = CheckOutcome;
    for (char& c : word)
      if (c == ' ') c = '-';
    return word;
  }
  if (Has(LastBox, text::WrongModel)) return "wrong-model";
  if (Has(LastBox, text::CheckConnection) || Has(LastBox, text::CheckPower)) return "no-answer";
  if (Has(LastBox, text::VersionUnconfirmed)) return "not-confirmed";
  // Some box was answered, but none of those known above.
  if (!LastBox.empty()) return "upload-failed";
  return "not-completed";
}

}  // namespace

bool JsonEventsBegin() {
  // Text still buffered must reach the old standard output before the descriptor changes, or it
  // would come out on standard error.
  std::fflush(stdout);
  int records = ::dup(STDOUT_FILENO);
  if (records < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return false;
  RecordsFd = records;
  StartTick = OsTickCount();
  // Registered last, because the watcher needs RecordsFd and StartTick already set.
  TraceEventWatcher = OnTraceEvent;
  return true;
}

bool JsonEventsOn() { return RecordsFd >= 0; }

JsonObject UsbJson(const PortDescription& port) {
  JsonObject usb;
  if (port.usbId.empty()) {
    usb.value = nullptr;
    return usb;
  }
  // "1234:abcd" gives vendor "1234" and product "abcd"; without a colon the whole id goes to the
  // vendor and the product is empty.
  std::size_t colon = port.usbId.find(':');
  JsonString(usb, "vendor_id", port.usbId.substr(0, colon));
  JsonString(usb, "product_id", colon == std::string::npos ? "" : port.usbId.substr(colon + 1));
  JsonString(usb, "serial", port.serial);
  JsonString(usb, "manufacturer", port.manufacturer);
  JsonString(usb, "product", port.product);
  return usb;
}

// Empty only where libcrypto could not hash at all (no memory for its context).
std::string ImageSetDigest() {
  EVP_MD_CTX* hash = EVP_MD_CTX_new();
  // `hashed` carries a failure through all the later steps, so the function has one way out, where
  // the context is freed; EVP_MD_CTX_free accepts null.
  bool hashed = hash != nullptr && EVP_DigestInit_ex(hash, EVP_sha256(), nullptr) == 1;
  for (int k = 0; hashed && k < ImageCount; ++k) {
    const char* image = OpenImage(k);
    if (image != nullptr) hashed = EVP_DigestUpdate(hash, image, ImageLength(k)) == 1;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  hashed = hashed && EVP_DigestFinal_ex(hash, digest, &length) == 1;
  EVP_MD_CTX_free(hash);
  std::string hex;
  static const char Digits[] = "0123456789abcdef";
  for (unsigned i = 0; hashed && i < length; ++i) {
    // High half first, so the byte 0x3f is written as "3f".
    hex += Digits[digest[i] >> 4];
    hex += Digits[digest[i] & 0x0f];
  }
  return hex;
}

void JsonStartRecord(const std::string& port, bool checkOnly) {
  if (!JsonEventsOn()) return;
  // Looked up before Lock is taken, so that events from other threads do not wait for it.
  PortDescription described = DescribePort(port);
  std::lock_guard<std::mutex> hold(Lock);
  // From here on OnTraceEvent keeps outcome events if this is a check; in a version-up they are
  // ignored.
  CheckRun = checkOnly;
  JsonObject record = Record("start");
  JsonNumber(record, "schema", JsonSchemaVersion);
  JsonString(record, "run", checkOnly ? "check" : "version-up");
  JsonString(record, "port", port);
  JsonString(record, "by_id", described.byId);
  JsonString(record, "by_path", described.byPath);
  JsonNested(record, "usb", UsbJson(described));
  JsonString(record, "tool_version", KT90_VERSION);
  JsonString(record, "images_sha256", ImageSetDigest());
  JsonBool(record, "stand_in", StandInImagesInUse());
  Emit(record);
}

void JsonAdapterRecord(bool atEnd) {
  if (!JsonEventsOn() || AdapterTold) return;
  // Waits for the firmware line. At the end a model line alone is enough, with the firmware as
  // null; with neither line there is no adapter record.
  if (AdapterFirmwareLine.empty() && !(atEnd && !AdapterModelLine.empty())) return;
  std::lock_guard<std::mutex> hold(Lock);
  AdapterTold = true;
  JsonObject record = Record("adapter");
  JsonString(record, "model", AdapterModelLine);
  if (AdapterFirmwareLine.empty()) JsonNull(record, "firmware");
  else JsonString(record, "firmware", AdapterFirmwareLine);
  Emit(record);
}

void JsonEndRecord(int exitStatus, bool completed, const std::string& cause,
                   const std::string& message) {
  if (!JsonEventsOn()) return;
  // Must come before Lock is taken here: it takes the same non-recursive mutex itself, and the
  // adapter record has to precede the end record.
  JsonAdapterRecord(true);
  std::lock_guard<std::mutex> hold(Lock);
  JsonObject record = Record("end");
  JsonString(record, "outcome", completed ? "completed" : "not completed");
  JsonNumber(record, "exit", exitStatus);
  if (completed) JsonNull(record, "reason");
  else JsonString(record, "reason", cause.empty() ? ShownReason() : cause);
  if (message.empty()) JsonNull(record, "message");
  else JsonString(record, "message", message);
  // Not the counter's last figure, which moves by steps: the worker has ended by now.
  JsonNumber(record, "image_bytes", static_cast<double>(ImageBytesSent.load()));
  JsonNumber(record, "seconds", (OsTickCount() - StartTick) / 1000.0, 3);
  Emit(record);
}

void NoteUploadView(const UploadViewRecord& view) {
  if (!JsonEventsOn()) return;
  std::lock_guard<std::mutex> hold(Lock);
  if (view.status != ViewStatus) {
    ViewStatus = view.status;
    StatusRecord(view.status);
  }
  // The figures are read back from the displayed counter, so its wording has to match this format;
  // " data 4096 / 65536" gives 4096 and 65536, and anything else yields no progress record.
  long sent = 0, total = 0;
  if (std::sscanf(view.counter.c_str(), " data %ld / %ld", &sent, &total) != 2) return;
  if (sent == SentBytes || total <= 0) return;
  SentBytes = sent;
  std::uint32_t now = OsTickCount();
  // The unsigned difference stays right when the tick count wraps. With the last record at tick
  // 1000, a change at 1100 is dropped and one at 1250 is written; the final figure, `sent` equal
  // to `total`, skips the wait.
  if (sent != total && now - LastProgressTick < ProgressGapMs) return;
  LastProgressTick = now;
  ProgressRecord(sent, total, view.overallBar);
}
