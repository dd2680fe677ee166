/*
 * Writes a run's events as JSON objects, one per line, to a copy of the original standard output,
 * while ordinary prints are diverted to standard error. JsonEventsBegin has to succeed first;
 * until then the record writers put nothing out. A record is started by Record, filled by the Json
 * setters and sent by Emit. The file-level variables remember what was already told, which keeps
 * repeats out and lets the end record derive a reason from the boxes answered earlier.
 */
#include "json_events.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "fact_texts.h"
#include "firmware_dir.h"
#include "firmware_images.h"
#include "firmware_info.h"
#include "json_text.h"
#include "kt90_version.h"
#include "os_thread.h"
#include "upload_engine.h"
#include "version_up.h"

namespace {

// A few progress records a second are enough for any view; the last one always goes.
constexpr std::uint32_t ProgressGapMs = 250;

// The step words of the "status" records, which the station reads back.
struct StepWord {
  Step step;
  const char* word;
};
// Looked up in both directions, so a word must belong to one step only. A step without a row gets
// an empty word, which StepOfWord then refuses.
constexpr StepWord StepWords[] = {
    {Step::Idle, "idle"},
    {Step::CheckingPower, "checking-power"},
    {Step::ModelConfirmed, "model-confirmed"},
    {Step::Upgrading, "upgrading"},
    {Step::Erasing, "erasing"},
    {Step::Uploading, "uploading"},
    {Step::UploadDone, "upload-done"},
    {Step::CheckingVersion, "checking-version"},
    {Step::Completed, "completed"},
};

// Every record is written on the UI thread.
int RecordsFd = -1;
std::uint32_t StartTick = 0;
bool BoxTold = false;
Box LastBox = Box::WrongModel;  // the last box answered, once BoxTold
bool AbortAnswered = false;
bool AdapterTold = false;
bool UploadStepTold = false;
Step UploadStep = Step::Idle;  // the upload window's last, once UploadStepTold
std::size_t SentBytes = 0;
std::uint32_t LastProgressTick = 0;

// The type is added first so that it leads the line. Ticks are milliseconds: 12345 of them since
// JsonEventsBegin give a t of 12.345.
JsonObject Record(const char* type) {
  JsonObject record;
  JsonString(record, "type", type);
  JsonNumber(record, "t", (OsTickCount() - StartTick) / 1000.0, 3);
  return record;
}

// Goes round again only after a short write, continuing at the first byte not yet taken. A failed
// write drops the rest of the record without telling the caller, so the run itself goes on.
void Emit(const JsonObject& record) {
  std::string line = JsonClosed(record) + "\n";
  // One write a line: a reader never sees half a record.
  for (std::size_t done = 0; done < line.size();) {
    ssize_t n = ::write(RecordsFd, line.data() + done, line.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

const char* AnswerWord(BoxAnswer answer) {
  switch (answer) {
    case BoxAnswer::Ok: return "ok";
    case BoxAnswer::Yes: return "yes";
    case BoxAnswer::No: return "no";
  }
  return "";
}

void ProgressRecord(const UploadProgress& progress) {
  JsonObject record = Record("progress");
  JsonNumber(record, "part", progress.part);
  JsonNumber(record, "parts", progress.parts);
  JsonNumber(record, "sent", static_cast<double>(progress.sent));
  JsonNumber(record, "total", static_cast<double>(progress.total));
  JsonNumber(record, "percent", progress.percent);
  Emit(record);
}

// The last box a run answered says why it did not complete; any but the adapter check's
// and the final check's came from an upload that did not get through.
const char* BoxReason(Box box) {
  switch (box) {
    case Box::WrongModel: return "wrong-model";
    case Box::CheckConnection:
    case Box::CheckPower: return "no-answer";
    case Box::VersionUnconfirmed: return "not-confirmed";
    case Box::ReaderThreadFailed:
    case Box::TimerFailed:
    case Box::AskAbort:
    case Box::Aborted: return "upload-failed";
  }
  return "upload-failed";
}

// What the run showed of why it did not complete.
const char* ShownReason() {
  // Tested first because a later box replaces LastBox: after a Yes to AskAbort, an Aborted box
  // alone would be reported as upload-failed.
  if (AbortAnswered) return "aborted";
  return BoxTold ? BoxReason(LastBox) : "not-completed";
}

}  // namespace

bool JsonEventsBegin() {
  // Text still buffered belongs to the old standard output and has to leave before the descriptor
  // changes.
  std::fflush(stdout);
  int records = ::dup(STDOUT_FILENO);
  if (records < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return false;
  // Set only once both descriptor calls worked, because a value of zero or more is what switches
  // the records on.
  RecordsFd = records;
  StartTick = OsTickCount();
  return true;
}

bool JsonEventsOn() { return RecordsFd >= 0; }

JsonObject UsbJson(const PortDescription& port) {
  JsonObject usb;
  if (port.usbId.empty()) {
    usb.value = nullptr;
    return usb;
  }
  // An id of "1a2b:3c4d" gives vendor 1a2b and product 3c4d. Without a colon the whole id becomes
  // the vendor and the product stays empty.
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
  // hashed carries success through the steps: after the first failure nothing more is hashed and
  // the result stays an empty string. The images go in by index without separators, so their order
  // changes the digest.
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
    hex += Digits[digest[i] >> 4];
    hex += Digits[digest[i] & 0x0f];
  }
  return hex;
}

void JsonStartRecord(const std::string& port, bool checkOnly) {
  if (!JsonEventsOn()) return;
  PortDescription described = DescribePort(port);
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
  // During the run the record waits for the firmware line; at the end a model line alone is
  // enough, and firmware is then null. With neither line no record is written.
  if (AdapterFirmwareLine.empty() && !(atEnd && !AdapterModelLine.empty())) return;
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
  JsonAdapterRecord(true);
  JsonObject record = Record("end");
  JsonString(record, "outcome", completed ? "completed" : "not completed");
  JsonNumber(record, "exit", exitStatus);
  // A cause from the caller outranks the answered boxes, so a lost line is not hidden behind a
  // box's reason.
  if (completed) JsonNull(record, "reason");
  else JsonString(record, "reason", cause.empty() ? ShownReason() : cause);
  if (message.empty()) JsonNull(record, "message");
  else JsonString(record, "message", message);
  // Not the counter's last figure, which moves by steps: the worker has ended by now.
  JsonNumber(record, "image_bytes", static_cast<double>(ImageBytesSent.load()));
  JsonNumber(record, "seconds", (OsTickCount() - StartTick) / 1000.0, 3);
  Emit(record);
}

const char* StepWordOf(Step step) {
  for (const StepWord& named : StepWords)
    if (named.step == step) return named.word;
  return "";
}

bool StepOfWord(const std::string& word, Step& step) {
  for (const StepWord& named : StepWords) {
    if (word != named.word) continue;
    step = named.step;
    return true;
  }
  return false;
}

void JsonStatusRecord(Step step) {
  if (!JsonEventsOn()) return;
  JsonObject record = Record("status");
  JsonString(record, "text", StepText(step));
  JsonString(record, "step", StepWordOf(step));
  Emit(record);
}

void JsonBoxRecord(Box box, BoxAnswer answer) {
  if (!JsonEventsOn()) return;
  JsonObject record = Record("box");
  JsonString(record, "caption", BoxCaption(box));
  JsonString(record, "text", BoxText(box));
  JsonString(record, "answer", AnswerWord(answer));
  Emit(record);
  BoxTold = true;
  LastBox = box;
  if (box == Box::AskAbort && answer == BoxAnswer::Yes) AbortAnswered = true;
}

void JsonUploadStep(Step step) {
  // The flag is needed beside the step because UploadStep starts as Idle, and a first Idle would
  // pass for a repeat.
  if (UploadStepTold && step == UploadStep) return;
  UploadStepTold = true;
  UploadStep = step;
  JsonStatusRecord(step);
}

void JsonUploadProgress(const UploadProgress& progress) {
  if (!JsonEventsOn() || progress.sent == SentBytes || progress.total == 0) return;
  // Noted before the time check, so a count held back by the gap is not tried again; the next
  // record waits for a new count.
  SentBytes = progress.sent;
  std::uint32_t now = OsTickCount();
  // With a record at tick 1000, a change at 1200 is held back and one at 1250 goes out. The final
  // count skips the wait. Unsigned subtraction keeps the gap right when the tick counter wraps.
  if (progress.sent != progress.total && now - LastProgressTick < ProgressGapMs) return;
  LastProgressTick = now;
  ProgressRecord(progress);
}
