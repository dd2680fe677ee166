/*
 * Plays the adapter's flash loader as a state machine fed one byte at a time. EnterLoader asks the
 * erase question; LoaderByte then sends each byte to the question in force or, while receiving, to
 * the record being gathered. Erasing leads to the first part, and each part is skipped or received
 * until its end record, after which the next is asked for or command mode returns. The state lives
 * in Adapter, the memory in Flash and the counts in Log, so EnterLoader has to run before
 * LoaderByte.
 */
#include <string>

#include "adapter.h"
#include "conversation_log.h"
#include "hex_record.h"
#include "session_log.h"

namespace {

constexpr unsigned char CarriageReturn = '\r';
constexpr const char* EraseQuestion = "\r\nFlash ROM erase ? Y or N\r\n";
constexpr const char* UploadRequest = "\r\n--> Please UPLOAD\r\n";
constexpr const char NulRun[] = {0, 0, 0};
// Every prompt ends with it.
const std::string LineEnd = "\r\n";
constexpr const char* ChatterLine = "flash: block programmed, verify ok\r\n";

std::string SelectQuestion(int part) {
  return std::string("\r\n") + PartNames[part] + " write ? Y or S ?\r\n";
}

const char* StepName() { return Adapter.step == LoaderStep::AskErase ? "erase" : "select"; }

void SendPrompt(const std::string& text, const char* prompt) {
  if (Adapter.options.silentLoader) return;
  std::string bytes = text;
  // The size is passed because the run consists of NULs: taken as a C string it would be empty.
  if (Adapter.options.nulPrompts) bytes.insert(0, NulRun, sizeof NulRun);
  int gapMs = static_cast<int>(Adapter.options.splitPromptMs);
  std::size_t queuedBefore = Adapter.outgoing.size();
  // The question is asked once its words have left; the line end after them is said on
  // its own, so a tool that answers the words at once does not answer before the question.
  std::size_t words = bytes.size() - LineEnd.size();
  if (!Emit(bytes.data(), words, gapMs)) return;
  MarkPromptEnd(prompt);
  Emit(LineEnd.data(), LineEnd.size(), gapMs);
  if (Adapter.options.promptDelayMs > 0) {
    // queuedBefore is the index of this prompt's first byte in the queue, so the delay is put on
    // that byte alone.
    Adapter.outgoing[queuedBefore].dueAt =
        Adapter.now + Adapter.options.promptDelayMs * Adapter.unitsPerMs;
  }
}

void AskQuestion() {
  if (Adapter.step == LoaderStep::AskErase) {
    SendPrompt(EraseQuestion, StepName());
  } else {
    SendPrompt(SelectQuestion(Adapter.part), StepName());
  }
}

void AskForPart(int part) {
  Adapter.step = LoaderStep::AskSelect;
  Adapter.part = part;
  AskQuestion();
}

void NextPart() {
  // With six parts, finishing part 4 asks for part 5, and finishing part 5 leaves the loader.
  if (Adapter.part + 1 < PartCount) {
    AskForPart(Adapter.part + 1);
  } else {
    EnterCommands();
  }
}

void EraseFlash() {
  for (PartMemory& part : Flash) ErasePart(part);
  ++Log.erasures;
}

void StartReceiving() {
  Adapter.step = LoaderStep::Receive;
  Adapter.record.clear();
  Adapter.recordOverlong = false;
  Adapter.chatterSent = false;
  Log.parts[Adapter.part].state = "receiving";
  SendPrompt(UploadRequest, "upload");
}

bool IsAnswer(unsigned char byte) {
  if (byte == 'Y') return true;
  // Answers are upper case only, and S at the erase question or N at a part's question counts as
  // stray input.
  return byte == (Adapter.step == LoaderStep::AskErase ? 'N' : 'S');
}

// Acts on an answer the current question takes; returns its name for the log.
const char* TakeAnswer(unsigned char byte) {
  if (Adapter.step == LoaderStep::AskErase) {
    if (byte == 'N') {
      EnterCommands();
      return "left loader";
    }
    EraseFlash();
    AskForPart(0);
    return "erased";
  }
  if (byte == 'S') {
    Log.parts[Adapter.part].state = "skipped";
    NextPart();
    return "skipped";
  }
  StartReceiving();
  return "upload request";
}

// Anything but an answer the question takes has the question asked again once its line ends.
void AnswerByte(unsigned char byte) {
  // Step and speed are taken before TakeAnswer, which moves the state on: a Y to the erase
  // question is logged under "erase" although the step is AskSelect by then.
  const char* step = StepName();
  unsigned speed = Adapter.speed;
  if (IsAnswer(byte)) {
    HeardAnswer();
    FlushStray(step, speed, "ignored");
    const char* answer = TakeAnswer(byte);
    NoteCommand(step, std::string(1, static_cast<char>(byte)), speed, answer);
    return;
  }
  NoteStray(byte);
  if (byte != CarriageReturn) return;
  FlushStray(step, speed, "asked again");
  AskQuestion();
}

void SendChatterOnce() {
  if (Adapter.options.chatterBytes == 0 || Adapter.chatterSent) return;
  Adapter.chatterSent = true;
  std::string text;
  while (text.size() < static_cast<std::size_t>(Adapter.options.chatterBytes)) text += ChatterLine;
  text.resize(static_cast<std::size_t>(Adapter.options.chatterBytes));
  Emit(text.data(), text.size(), 0);
}

void CountRecord(PartLog& part, RecordVerdict verdict, const HexRecord& record) {
  switch (verdict) {
    case RecordVerdict::Data:
      WriteRecord(Flash[Adapter.part], record);
      ++part.dataRecords;
      part.dataBytes += record.count;
      break;
    case RecordVerdict::BadChecksum: ++part.checksumErrors; break;
    case RecordVerdict::OutOfRange: ++part.outOfRange; break;
    case RecordVerdict::Malformed: ++part.malformed; break;
    case RecordVerdict::End: break;
  }
}

void FinishRecord() {
  // This reference is bound before NextPart changes Adapter.part, so "received" lands on the part
  // just finished.
  PartLog& part = Log.parts[Adapter.part];
  ++part.lines;
  ++Log.imageLines;
  HexRecord record;
  RecordVerdict verdict = RecordVerdict::Malformed;
  // An overlong record was stored only in part, so it keeps the Malformed verdict without being
  // parsed.
  if (!Adapter.recordOverlong) {
    verdict = ParseHexRecord(Adapter.record.data(), Adapter.record.size(), record);
  }
  CountRecord(part, verdict, record);
  Adapter.record.clear();
  Adapter.recordOverlong = false;
  SendChatterOnce();
  long hangupAfter = Adapter.options.hangupAfterLines;
  if (hangupAfter > 0 && Log.imageLines >= hangupAfter) Adapter.hangupDue = true;
  if (verdict == RecordVerdict::End) {
    part.state = "received";
    NextPart();
  }
}

void RecordByte(unsigned char byte) {
  ++Log.parts[Adapter.part].lineBytes;
  // Only a carriage return ends a record. A line feed would be stored as the next record's first
  // character and make that record Malformed.
  if (byte == CarriageReturn) {
    FinishRecord();
    return;
  }
  // Up to 521 characters are kept; a further one only sets the flag, so the buffer stays bounded
  // however long the line runs.
  if (Adapter.record.size() < MaxRecordText) {
    Adapter.record.push_back(static_cast<char>(byte));
  } else {
    Adapter.recordOverlong = true;
  }
}

}  // namespace

void EnterLoader(unsigned speed) {
  Adapter.mode = AdapterMode::Loader;
  Adapter.speed = speed;
  Adapter.step = LoaderStep::AskErase;
  Adapter.part = 0;
  ++Log.loaderEntries;
  AskQuestion();
}

void LoaderByte(unsigned char byte) {
  if (Adapter.step == LoaderStep::Receive) {
    RecordByte(byte);
  } else {
    AnswerByte(byte);
  }
}
