#include <string>

#include "adapter.h"
#include "session_log.h"

namespace {

constexpr unsigned char CarriageReturn = '\r';
constexpr const char* CommandStart = "AAT";
constexpr std::size_t StartLength = 3;
// Longer than any command the adapter knows, so a cut line can never match one.
constexpr std::size_t MaxCommandLength = 64;

constexpr const char* OkAnswer = "\r\nOK\r\n";
constexpr const char* ModelAnswer = "\r\nKT90RX PHS DATA ADAPTER\r\n\r\nOK\r\n";
constexpr const char* WrongModelAnswer = "\r\nXY-100 DATA CARD\r\n\r\nOK\r\n";
constexpr const char* InformationLine = "\r\nKT90RX FIRMWARE VER 2.10 2001/03/15\r\n";
constexpr const char* InformationAnswer = "\r\nKT90RX FIRMWARE VER 2.10 2001/03/15\r\n\r\nOK\r\n";
constexpr const char* ErrorAnswer = "\r\nERROR\r\n";

// Each handler answers its command and names the answer for the log.
using CommandHandler = const char* (*)();

const char* Probe() {
  EmitText(OkAnswer);
  return "OK";
}

const char* Identify() {
  ++Adapter.identifyCount;
  if (Adapter.options.noFirstIdentify && Adapter.identifyCount == 1) return "none";
  if (Adapter.options.wrongModel) {
    EmitText(WrongModelAnswer);
    return "wrong model";
  }
  if (!Adapter.options.modelLine.empty()) {
    EmitText(("\r\n" + Adapter.options.modelLine + "\r\n" + OkAnswer).c_str());
    return "model line as given";
  }
  EmitText(ModelAnswer);
  return "model";
}

const char* Information() {
  ++Adapter.informationCount;
  bool once = Adapter.options.noInfoOnce && Adapter.informationCount == 1;
  if (Adapter.options.noInfo || once) return "none";
  EmitText(InformationAnswer);
  return "information";
}

// Restoring and storing the factory settings changes nothing that can be seen here: the
// emulated adapter keeps no settings. The answer is what tells the tool the firmware runs.
const char* FinalCheck() {
  Log.finalCheckReceived = true;
  if (Adapter.options.noFinalCheck || Adapter.options.noAnswer) return "none";
  if (Adapter.options.finalCheckOneAnswer) {
    EmitText(InformationLine);
    return "information line alone";
  }
  EmitText(InformationAnswer);
  Log.finalCheckAnswered = true;
  return "information";
}

const char* StartLoader() {
  EnterLoader(Adapter.speed);
  return "loader";
}

struct KnownCommand {
  const char* text;
  CommandHandler handler;
};

constexpr KnownCommand KnownCommands[] = {
    {"AATE", Probe},
    {"AATI2", Identify},
    {"AATI5", Information},
    {"AAT&F&WI5", FinalCheck},
    {"AAT*VER2", StartLoader},
};

const char* Answer(const std::string& text) {
  for (const KnownCommand& known : KnownCommands) {
    if (text == known.text) return known.handler();
  }
  ++Log.unknownCommands;
  EmitText(ErrorAnswer);
  return "error";
}

void RunCommand(const std::string& text, unsigned speed) {
  // The answer goes out at the speed the command came at.
  Adapter.speed = speed;
  if (text == Adapter.options.vanishOn) {
    // Unplugged as the command arrives: nothing answers it, and the line closes.
    NoteCommand("at", text, speed, "none");
    Adapter.hangupDue = true;
    return;
  }
  const char* answer = Answer(text);
  NoteCommand("at", text, speed, Adapter.options.noAnswer ? "none" : answer);
}

// Bytes before "AAT" belong to no command; each is dropped as soon as it cannot begin one.
void SeekCommandStart(unsigned char byte) {
  std::string& line = Adapter.line;
  line.push_back(static_cast<char>(byte));
  while (!line.empty() && line.compare(0, line.size(), CommandStart, line.size()) != 0) {
    NoteStray(static_cast<unsigned char>(line[0]));
    line.erase(0, 1);
  }
}

void FinishLine() {
  unsigned speed = Adapter.lineSpeed;
  Adapter.lineStarted = false;
  if (Adapter.line.size() < StartLength) {
    for (char c : Adapter.line) NoteStray(static_cast<unsigned char>(c));
    NoteStray(CarriageReturn);
    Adapter.line.clear();
    FlushStray("at", speed, "ignored");
    return;
  }
  FlushStray("at", speed, "ignored");
  std::string command;
  command.swap(Adapter.line);
  RunCommand(command, speed);
}

// Back at the speed the line came at, as the modem's UART hears it.
void Echo(unsigned char byte) {
  Adapter.speed = Adapter.lineSpeed;
  EmitEcho(byte);
}

bool IsCommandSpeed(unsigned speed) { return speed == CommandSpeed || speed == UploadSpeed; }

}  // namespace

void CommandByte(unsigned char byte, unsigned byteSpeed) {
  // Like a modem's autobaud: a line's first byte sets the speed, if it is one the adapter
  // knows; the rest of the line must come at that speed.
  if (!Adapter.lineStarted) {
    Adapter.lineStarted = true;
    Adapter.lineSpeed = IsCommandSpeed(byteSpeed) ? byteSpeed : Adapter.speed;
  }
  if (byteSpeed != Adapter.lineSpeed) {
    ++Log.garbageBytes;
    byte = GarbageByte;
  }
  if (Adapter.options.echo) Echo(byte);
  if (byte == CarriageReturn) {
    FinishLine();
    return;
  }
  if (Adapter.line.size() < StartLength) {
    SeekCommandStart(byte);
    return;
  }
  if (Adapter.line.size() < MaxCommandLength) Adapter.line.push_back(static_cast<char>(byte));
}
