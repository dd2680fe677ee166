// The serial link: the one COM port, its ReaderThread, and the waits every exchange
// with the adapter is built from.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "adapter_commands.h"
#include "os_types.h"
#include "receive_queue.h"

struct SerialPortRecord {
  // Set by the UI thread before OpenPort.
  std::string portName;
  // Opened, configured and written by the UI thread; written by the UploadWorker during
  // an upload; read and finally closed by the ReaderThread.
  OsPortHandle handle = NoPortHandle;
  // True from the open attempt until the port is closed. The ReaderThread clears it as
  // it ends; the UI thread reads it only after StopReader has waited for the reader.
  bool PortOpen = false;
  // Why the last open failed, in the system's words (empty after a successful open).
  std::string openError;
  LineConfig lineConfig{};
  // Set when the device went away (unplugged, hung up) by whichever thread noticed it;
  // cleared when a port is opened. Nothing more will pass the line.
  std::atomic<bool> LineLost{false};
  // Set by StartReader, cleared by StopReader; the reader reads it once a turn.
  std::atomic<bool> ReaderRunning{false};
  OsThread readerThread{};
};

extern SerialPortRecord SerialPort;

void OpenPort();
bool ConfigureLine(unsigned baud);
void ClosePort();
bool StartReader();
void StopReader();
bool SendBytes(const void* bytes, std::size_t count);
// Waits until what was sent has left the port whole (an upload that stops short); a lost
// line has nothing left to send.
void DrainOutput();

// A reply as AwaitReply collected it: every byte, NUL bytes included.
struct ReplyText {
  std::string bytes;
  int lineFeeds = 0;
  bool Contains(const char* needle) const { return bytes.find(needle) != std::string::npos; }
  // Keeps `byte`; true when it is the line feed that ends the last of `answers` answers
  // (each answer is framed by two line feeds).
  bool Take(char byte, int answers) {
    bytes.push_back(byte);
    return byte == '\n' && ++lineFeeds == 2 * answers;
  }
};

// The most bytes one turn of a reply's source hands over.
inline constexpr std::uint32_t ReplyChunkBytes = 100;
// One turn of a reply's source: the bytes that have come, at most ReplyChunkBytes, into
// `bytes` and their count into `got`; when none has, a wait for some, never past `span` ms
// after the tick `start`. False when the line has gone and nothing more can come.
using ReplyTurn = bool (*)(void* source, std::uint8_t* bytes, std::uint32_t& got,
                           std::uint32_t start, std::uint32_t span);
// The rule every reply is collected by, from the serial link's queue or from a port of its
// own: byte by byte until the line feed that ends the last of `answers` answers (true), or
// until more than `seconds` have passed or the line has gone (false).
bool CollectReply(ReplyText& reply, int seconds, int answers, ReplyTurn turn, void* source);

bool AwaitReply(ReplyText& buffer, int seconds, int replies);
void PauseTenths(int tenths);
// Waits, with a mark taken before the caller looked, until a wake or until more than
// `span` ms have passed since the tick `start`; false, at once, when they already have.
bool AwaitWakeWithin(std::uint32_t mark, std::uint32_t start, std::uint32_t span);

// The steps of a dialogue with the adapter: a command sent whole; a command and the wait
// of adapter::ReplySeconds for its `answers` answers; the pause between two steps.
void SendCommand(const adapter::Command& command);
bool AskAdapter(const adapter::Command& command, ReplyText& reply, int answers);
void StepPause();
// The first exchange on a line just set to the command speed: the adapter's first pause,
// the status that asks the person to check its power, then "AATE" and its one answer.
void AskFirstProbe(ReplyText& reply);
