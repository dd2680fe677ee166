#include "firmware_files.h"

#include <windows.h>

#include "text_win32.h"

const char FolderSeparator = '\\';

namespace {

bool Unreadable(const std::string& path, FirmwareDirFault& fault) {
  return RefuseSet(fault, FolderFault::Unreadable, path, SystemErrorWords(GetLastError()));
}

// A disk file that is not a folder: a named pipe, a console or a device could block or
// never end.
bool IsRegularFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION facts{};
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &facts) &&
         (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// At most `limit` bytes; a file that grew past it since its size was read is refused
// once the limit is passed.
bool ReadBounded(HANDLE file, const std::string& path, std::size_t limit, std::string& bytes,
                 FirmwareDirFault& fault) {
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) return Unreadable(path, fault);
    if (got == 0) return true;
    bytes.append(chunk, got);
    if (bytes.size() > limit)
      return RefuseSet(fault, FolderFault::TooLarge, path,
                       "over " + std::to_string(limit) + " bytes");
  }
}

bool ReadOpenFile(HANDLE file, const std::string& path, std::size_t limit, std::string& bytes,
                  FirmwareDirFault& fault) {
  if (!IsRegularFile(file)) return RefuseSet(fault, FolderFault::NotRegular, path);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return Unreadable(path, fault);
  if (static_cast<unsigned long long>(size.QuadPart) > limit)
    return RefuseSet(fault, FolderFault::TooLarge, path, std::to_string(size.QuadPart) + " bytes");
  return ReadBounded(file, path, limit, bytes, fault);
}

}  // namespace

bool ListFolder(const std::string& folder, std::vector<std::string>& names, std::string& error) {
  std::wstring pattern = WideFromUtf8(folder);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    // A folder with no entries at all (a drive's empty root) lists as nothing.
    if (code == ERROR_FILE_NOT_FOUND) return true;
    error = SystemErrorWords(code);
    return false;
  }
  do {
    names.push_back(Utf8FromWide(entry.cFileName));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return true;
}

bool ReadRegularFile(const std::string& path, std::size_t limit, std::string& bytes,
                     FirmwareDirFault& fault) {
  // A folder by that name opens too (backup semantics), so that it is named for what it is.
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Unreadable(path, fault);
  bool ok = ReadOpenFile(file, path, limit, bytes, fault);
  CloseHandle(file);
  return ok;
}
