// The trace stays UTF-8 whatever the system's ANSI code page: a port that cannot be opened
// is traced with the system's words for why, and on a Japanese system (code page 932)
// those words are Japanese, which the ANSI form of the system's message gives as
// Shift-JIS bytes. A plain program, run under Wine in a Japanese locale (see
// cmake/windows_program.cmake); it prints what it found and exits 0 when the trace holds
// the system's own words as UTF-8, 1 when not, 77 (skipped) where those words are plain
// ASCII and could not show the difference.
#include <windows.h>

#include <cstdio>
#include <string>

#include "serial_link.h"
#include "trace.h"
#include "whole_file.h"

namespace {

// No Wine prefix and no Windows machine maps a device to this name.
constexpr const char* AbsentPort = "COM197";

int Fail(const char* what) {
  std::printf("FAIL: %s\n", what);
  return 1;
}

// The system's words for why the port cannot be opened, taken the wide way.
std::wstring SystemWords() {
  std::string device = std::string("\\\\.\\") + AbsentPort;
  HANDLE handle = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return L"";
  }
  wchar_t words[512] = {};
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, GetLastError(), 0, words, 512, nullptr);
  return std::wstring(words, length);
}

// The trace's line that says why the port did not open, read back from its file.
bool TracedReason(std::string& reason) {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  std::string path = std::string(folder) + "kt90-trace-text-test.trace";
  std::string error;
  if (!TraceOpen(path.c_str(), error)) return false;
  SerialPort.portName = AbsentPort;
  OpenPort();
  ClosePort();
  if (!TraceClose(error)) return false;
  std::string text = ReadWholeFile(path);
  std::string marker = std::string(" open-failed ") + AbsentPort + ": ";
  std::size_t at = text.find(marker);
  if (at == std::string::npos) return false;
  std::size_t end = text.find('\n', at);
  reason = text.substr(at + marker.size(), end == std::string::npos ? end : end - at - marker.size());
  return true;
}

}  // namespace

int main() {
  std::wstring words = SystemWords();
  if (words.empty()) return Fail("the absent port opened, or the system has no words for why");
  bool plain = true;
  for (wchar_t c : words) plain = plain && c < 0x80;
  std::printf("code page %u, the system's words are %s\n", GetACP(), plain ? "ASCII" : "not ASCII");
  if (plain) return 77;
  std::string reason;
  if (!TracedReason(reason)) return Fail("the trace holds no open-failed line");
  int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reason.data(),
                                  static_cast<int>(reason.size()), nullptr, 0);
  if (count <= 0) return Fail("the traced reason is not UTF-8");
  std::wstring traced(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, reason.data(), static_cast<int>(reason.size()), traced.data(),
                      count);
  // The trace leaves out the message's closing full stop and line end.
  if (traced.empty() || words.compare(0, traced.size(), traced) != 0)
    return Fail("the traced reason is not the system's words");
  std::printf("ok: the trace holds the system's words as UTF-8\n");
  return 0;
}
