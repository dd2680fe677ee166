#include <windows.h>

#include <mmsystem.h>

#include <string>

#include "os_port.h"
#include "settings_as_found.h"
#include "text_win32.h"

namespace {

// The size GetCommConfig reports for a COM port's configuration record.
constexpr DWORD CommConfigSize = 52;
static_assert(sizeof(COMMCONFIG) == CommConfigSize);

// Ports from COM10 on open only through the device namespace; the prefix works for
// COM1..COM9 too, so every name goes through it.
constexpr const char* DevicePrefix = "\\\\.\\";

}  // namespace

bool OsOpenPort(const char* name, OsPortHandle& handle, std::string& error) {
  std::string device = std::string(DevicePrefix) + name;
  handle = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = SystemErrorWords(GetLastError());
    return false;
  }
  DCB settings{};
  settings.DCBlength = sizeof(DCB);
  if (GetCommState(handle, &settings) != FALSE) KeepSettingsAsFound(handle, settings);
  error.clear();
  return true;
}

bool OsReadLineConfig(OsPortHandle handle, LineConfig& config) {
  DWORD size = CommConfigSize;
  bool read = GetCommConfig(handle, &config, &size) != FALSE;
  config.dwSize = CommConfigSize;
  return read;
}

bool OsApplyLine(OsPortHandle handle, LineConfig& config, unsigned baud) {
  config.dcb.BaudRate = baud;
  config.dcb.fParity = FALSE;
  config.dcb.ByteSize = 8;
  MarkSettingsChanged(handle);
  return SetCommState(handle, &config.dcb) != FALSE;
}

// A read waits at most 50 ms + 5 ms a byte asked for; the ReaderThread and the port search
// ask only for what ClearCommError says the driver holds, so their reads return at once.
bool OsSetReaderTimeouts(OsPortHandle handle) {
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = 0;
  timeouts.ReadTotalTimeoutMultiplier = 5;
  timeouts.ReadTotalTimeoutConstant = 50;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = 0;
  return SetCommTimeouts(handle, &timeouts) != FALSE;
}

namespace {

bool AskDriver(OsPortHandle handle, std::uint32_t& count, std::uint32_t& errors) {
  DWORD flags = 0;
  COMSTAT status{};
  bool known = ClearCommError(handle, &flags, &status) != FALSE;
  errors = flags;
  count = known ? status.cbInQue : 0;
  return known;
}

// An idle reader looks at the driver every millisecond. It cannot wait for the first byte
// on the synchronous handle (WaitCommEvent, or a read with a total time-out): the system
// serialises the I/O of such a handle, so a write from another thread would wait behind it.
// The system's timer then ticks every millisecond, not every 15.6, for as long as the
// program runs, so that the look is as quick as a turn of a loop that spun.
constexpr DWORD IdleLookMs = 1;

void TickEveryMillisecond() {
  static const bool asked = timeBeginPeriod(1) == TIMERR_NOERROR;
  (void)asked;
}

}  // namespace

bool OsBytesWaiting(OsPortHandle handle, std::uint32_t& count, std::uint32_t& errors) {
  bool known = AskDriver(handle, count, errors);
  if (!known || count != 0 || errors != 0) return known;
  TickEveryMillisecond();
  Sleep(IdleLookMs);
  return AskDriver(handle, count, errors);
}

void OsClearErrors(OsPortHandle handle) {
  DWORD flags = 0;
  COMSTAT status{};
  ClearCommError(handle, &flags, &status);
}

bool OsRead(OsPortHandle handle, std::uint8_t* bytes, std::uint32_t count, std::uint32_t& got) {
  DWORD read = 0;
  bool ok = ReadFile(handle, bytes, count, &read, nullptr) != FALSE;
  got = ok ? read : 0;
  return ok;
}

bool OsWrite(OsPortHandle handle, const std::uint8_t* bytes, std::uint32_t count) {
  DWORD written = 0;
  return WriteFile(handle, bytes, count, &written, nullptr) != FALSE && written == count;
}

// A synchronous WriteFile without write time-outs returns once the driver has sent the
// bytes: nothing stays queued behind it to drain.
void OsDrainOutput(OsPortHandle) {}

// Driver errors are cleared and otherwise ignored on this platform; a missing answer or
// prompt is how a lost line shows.
bool OsLineLost(OsPortHandle) { return false; }

void OsPurgeInput(OsPortHandle handle) { PurgeComm(handle, PURGE_RXCLEAR); }

void OsClosePort(OsPortHandle handle) {
  if (handle == INVALID_HANDLE_VALUE) return;
  SettingsAsFound found;
  // A synchronous WriteFile has sent everything: nothing waits behind the settings.
  if (TakeSettingsAsFound(handle, found) && found.changed) SetCommState(handle, &found.settings);
  CloseHandle(handle);
}
