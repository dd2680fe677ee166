#include "serial_link.h"

#include "main_window.h"
#include "os_port.h"
#include "os_thread.h"
#include "trace.h"

SerialPortRecord SerialPort;

namespace {

constexpr std::uint32_t ReadChunk = 100;
// A reader whose device went away idles at this pace until it is stopped.
constexpr std::uint32_t LostLineIdleMs = 10;

void NoteIfLineLost(OsPortHandle port) {
  if (!OsLineLost(port)) return;
  SerialPort.LineLost.store(true);
  // A wait for an answer ends: none can come now.
  OsWake();
}

// Sends what is still queued before the port closes; a lost line has nowhere to send it.
void ReleasePort(OsPortHandle port) {
  if (!SerialPort.LineLost.load()) OsDrainOutput(port);
  OsClosePort(port);
}

// The handle is copied once at the start, so it must be set before the thread is started. A turn
// asks how much has arrived, reads at most one chunk, then traces and queues it before the wake,
// so that a woken consumer finds the bytes already there.
void ReaderThread(void*) {
  OsPortHandle port = SerialPort.handle;
  OsSetReaderTimeouts(port);
  std::uint8_t chunk[ReadChunk];
  while (SerialPort.ReaderRunning.load(std::memory_order_acquire)) {
    if (SerialPort.LineLost.load()) {
      OsSleep(LostLineIdleMs);
      continue;
    }
    std::uint32_t waiting = 0, errors = 0;
    if (!OsBytesWaiting(port, waiting, errors)) {
      NoteIfLineLost(port);
      continue;
    }
    if (errors != 0) OsClearErrors(port);
    std::uint32_t count = waiting < ReadChunk ? waiting : ReadChunk;
    if (count == 0) continue;
    std::uint32_t got = 0;
    if (!OsRead(port, chunk, count, got)) {
      OsClearErrors(port);
      NoteIfLineLost(port);
      continue;
    }
    TraceBytes(false, chunk, got);
    for (std::uint32_t i = 0; i < got; ++i) QueueByte(chunk[i]);
    OsWake();
  }
  OsPurgeInput(port);
  ReleasePort(port);
  TraceEvent("close", "");
  SerialPort.handle = NoPortHandle;
  SerialPort.PortOpen = false;
}

}  // namespace

// PortOpen records an attempt, not a success: it turns true before the result is known and stays
// true after a failure until ClosePort.
void OpenPort() {
  SerialPort.PortOpen = true;
  SerialPort.LineLost.store(false);
  if (OsOpenPort(SerialPort.portName.c_str(), SerialPort.handle, SerialPort.openError)) {
    TraceEvent("open", SerialPort.portName);
    OsReadLineConfig(SerialPort.handle, SerialPort.lineConfig);
  } else {
    TraceEvent("open-failed", SerialPort.portName + ": " + SerialPort.openError);
  }
}

bool ConfigureLine(unsigned baud) {
  if (SerialPort.handle == NoPortHandle) return false;
  if (!OsApplyLine(SerialPort.handle, SerialPort.lineConfig, baud)) return false;
  TraceSpeed(baud);
  return true;
}

void ClosePort() {
  if (SerialPort.ReaderRunning.load()) {
    StopReader();
  } else if (SerialPort.handle != NoPortHandle) {
    // A port that failed to open has no handle to close.
    ReleasePort(SerialPort.handle);
    SerialPort.handle = NoPortHandle;
    TraceEvent("close", "");
  }
  SerialPort.PortOpen = false;
}

bool StartReader() {
  if (SerialPort.ReaderRunning.load()) return true;
  SerialPort.ReaderRunning.store(true, std::memory_order_release);
  if (OsStartThread(ReaderThread, nullptr, SerialPort.readerThread)) return true;
  SerialPort.ReaderRunning.store(false);
  ShowMessage(Box::ReaderThreadFailed);
  ClosePort();
  return false;
}

void StopReader() {
  if (!SerialPort.ReaderRunning.load()) return;
  SerialPort.ReaderRunning.store(false, std::memory_order_release);
  OsAwaitThread(SerialPort.readerThread);
  OsReleaseThread(SerialPort.readerThread);
}

bool SendBytes(const void* bytes, std::size_t count) {
  // Noted before the write, so that an answer read meanwhile never precedes it in the trace.
  TraceBytes(true, bytes, count);
  if (OsWrite(SerialPort.handle, static_cast<const std::uint8_t*>(bytes),
              static_cast<std::uint32_t>(count)))
    return true;
  OsClearErrors(SerialPort.handle);
  NoteIfLineLost(SerialPort.handle);
  return false;
}

void DrainOutput() {
  if (!SerialPort.LineLost.load()) OsDrainOutput(SerialPort.handle);
}

// Unsigned subtraction keeps the elapsed time right when the tick count wraps. With a span of
// 1000, an elapsed 1000 still waits 1 ms and 1001 returns false; the added one keeps the wait from
// being zero.
bool AwaitWakeWithin(std::uint32_t mark, std::uint32_t start, std::uint32_t span) {
  std::uint32_t elapsed = OsTickCount() - start;
  if (elapsed > span) return false;
  OsAwaitWake(mark, span + 1 - elapsed);
  return true;
}

bool CollectReply(ReplyText& reply, int seconds, int answers, ReplyTurn turn, void* source) {
  reply = ReplyText{};
  const std::uint32_t start = OsTickCount();
  const std::uint32_t limit = static_cast<std::uint32_t>(seconds) * 1000u;
  std::uint8_t bytes[ReplyChunkBytes];
  for (;;) {
    std::uint32_t got = 0;
    if (!turn(source, bytes, got, start, limit)) return false;
    for (std::uint32_t i = 0; i < got; ++i)
      if (reply.Take(static_cast<char>(bytes[i]), answers)) return true;
    // Checked after turns that brought bytes too, so a steady flow that never completes the
    // answers still ends at the limit.
    if (OsTickCount() - start > limit) return false;
  }
}

namespace {

// The ReaderThread's queue, a byte a turn: the reader wakes the wait as it queues one.
bool QueueTurn(void*, std::uint8_t* bytes, std::uint32_t& got, std::uint32_t start,
               std::uint32_t span) {
  // Taken before the queue is looked at, so that a byte queued between the look and the wait ends
  // the wait instead of being slept through.
  std::uint32_t mark = OsWakeMark();
  if (FetchByte(bytes[0])) {
    got = 1;
    return true;
  }
  // Everything received before the device went away has been read: no answer can come.
  if (SerialPort.LineLost.load()) return false;
  AwaitWakeWithin(mark, start, span);
  return true;
}

}  // namespace

bool AwaitReply(ReplyText& buffer, int seconds, int replies) {
  return CollectReply(buffer, seconds, replies, QueueTurn, nullptr);
}

void PauseTenths(int tenths) {
  const std::uint32_t start = OsTickCount();
  const std::uint32_t span = static_cast<std::uint32_t>(tenths) * 100u;
  // A wake from an arriving byte does not shorten the pause: the next pass takes a new mark and
  // waits out the rest, so 3 tenths end only after more than 300 ms.
  while (AwaitWakeWithin(OsWakeMark(), start, span)) {
  }
}

void SendCommand(const adapter::Command& command) { SendBytes(command.bytes, command.count); }

bool AskAdapter(const adapter::Command& command, ReplyText& reply, int answers) {
  SendCommand(command);
  return AwaitReply(reply, adapter::ReplySeconds, answers);
}

void StepPause() { OsSleep(adapter::StepPauseMs); }

void AskFirstProbe(ReplyText& reply) {
  PauseTenths(adapter::FirstQuestionPauseMs / 100);
  ShowStatus(Step::CheckingPower);
  AskAdapter(adapter::Probe, reply, adapter::OneAnswer);
}
