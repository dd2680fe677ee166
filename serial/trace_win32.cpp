#include <windows.h>

#include "text_win32.h"
#include "trace_file.h"

namespace {

std::string Failure(const char* path, DWORD code) {
  return std::string(path) + ": " + SystemErrorWords(code);
}

// A name that exists is reused only when it is a plain file on a disk: not a reparse
// point (a symbolic link or a junction, opened as itself, not followed), not a folder or
// a device, and without other hard links that would carry the trace into someone's file.
bool IsPlainFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION facts{};
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &facts) &&
         (facts.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY |
                                    FILE_ATTRIBUTE_DEVICE)) == 0 &&
         facts.nNumberOfLinks == 1;
}

bool OpenExisting(const char* path, const std::wstring& wide, HANDLE& file, std::string& error) {
  file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = Failure(path, GetLastError());
    return false;
  }
  if (!IsPlainFile(file)) {
    error = std::string(path) + ": exists and is not a plain file";
  } else if (!SetEndOfFile(file)) {
    error = Failure(path, GetLastError());
  } else {
    return true;
  }
  CloseHandle(file);
  file = INVALID_HANDLE_VALUE;
  return false;
}

}  // namespace

bool TraceFileCreate(const char* path, OsFileHandle& file, std::string& error) {
  std::wstring wide = WideFromUtf8(path);
  // CREATE_NEW never opens what is there, a link included; FILE_FLAG_OPEN_REPARSE_POINT
  // keeps it from following one should the name turn into a link meanwhile.
  file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file != INVALID_HANDLE_VALUE) return true;
  DWORD code = GetLastError();
  if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
    return OpenExisting(path, wide, file, error);
  error = Failure(path, code);
  return false;
}

bool TraceFileWrite(OsFileHandle file, const std::string& text, std::string& error) {
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    DWORD chunk = static_cast<DWORD>(text.size() - done);
    if (!WriteFile(file, text.data() + done, chunk, &written, nullptr) || written == 0) {
      error = Failure("the trace", GetLastError());
      return false;
    }
    done += written;
  }
  return true;
}

bool TraceFileClose(OsFileHandle file, std::string& error) {
  if (CloseHandle(file)) return true;
  error = Failure("the trace", GetLastError());
  return false;
}
