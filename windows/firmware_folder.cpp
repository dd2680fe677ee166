/*
 * Chooses the firmware folder at start, loads it and remembers the outcome for the windows opened
 * later. LoadChosenFirmware must run after ReadProgramArguments, whose result it reads. It leaves
 * its outcome in three variables: an empty ChosenFolder means no folder was picked, and SetRefused
 * with Refusal means one was picked but not accepted. ShowFirmwareChoice and FirmwareReady just
 * report that state and do not read the folder again.
 */
#include "firmware_folder.h"

#include <cstring>
#include <string>

#include "command_line.h"
#include "firmware_dir.h"
#include "texts.h"
#include "trace.h"
#include "text_win32.h"

namespace {

// Written by LoadChosenFirmware before the main window opens.
std::wstring ChosenFolder;
bool SetRefused = false;
std::wstring Refusal;

// One of the program's texts, as the wide functions take it.
std::wstring Wide(const char* text) { return WideFromShiftJis(text); }

std::wstring FullPath(const std::wstring& path) {
  // With no buffer the call returns the size including the terminating zero; the second call
  // returns the length without it, so a length of size or more means the path did not fit. On
  // failure the path is used as given.
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return full;
}

std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    // A truncated path fills the whole buffer, so a length equal to its size means trying again
    // with twice the room.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring ShownReason(const FirmwareDirFault& fault) {
  switch (fault.kind) {
    case FolderFault::Unreadable: return Wide(text::FolderUnreadable) + WideFromUtf8(fault.detail);
    case FolderFault::Missing: return Wide(text::FileMissing);
    case FolderFault::Twice: return Wide(text::FileTwice);
    case FolderFault::NotRegular: return Wide(text::FileNotRegular);
    case FolderFault::TooLarge:
      return Wide(text::FileTooLarge) + L"（" + std::to_wstring(FirmwareFileLimit) +
             Wide(text::BytesAtMost) + L"）";
    case FolderFault::Invalid:
      // The match is by exact text: a fault worded differently from the table's entry is shown as
      // the validator wrote it.
      for (const text::ReasonText& reason : text::ImageFaults) {
        if (std::strcmp(reason.validator, fault.detail.c_str()) == 0) return Wide(reason.shown);
      }
      return WideFromUtf8(fault.detail);
  }
  return std::wstring();
}

std::wstring RefusalText(const FirmwareDirFault& fault) {
  std::wstring box = Wide(text::FirmwareFolderRefused) + L"\r\n\r\n" + Wide(text::FaultFolder) +
                      ChosenFolder + L"\r\n";
  // The file line is left out when the folder itself could not be read; an unreadable file inside
  // it is still named.
  if (fault.kind != FolderFault::Unreadable || fault.path != Utf8FromWide(ChosenFolder))
    box += Wide(text::FaultFile) + WideFromUtf8(fault.name) + L"\r\n";
  if (fault.kind == FolderFault::Invalid)
    box += Wide(text::FaultLineNumber) + std::to_wstring(fault.line) + L"\r\n";
  return box + Wide(text::FaultReason) + ShownReason(fault) + L"\r\n\r\n" +
         Wide(text::NothingSent);
}

void ShowRefusal(HWND owner) {
  MessageBoxW(owner, Refusal.c_str(), Wide(text::CaptionFirmwareFault).c_str(), MB_ICONERROR);
}

}  // namespace

void LoadChosenFirmware() {
  const ProgramArgumentsRecord& args = ProgramArguments;
  // --firmware goes before a dropped folder, and the program's own folder is considered when
  // neither was given.
  std::wstring folder = !args.firmwareFolder.empty() ? args.firmwareFolder : args.droppedFolder;
  if (folder.empty()) {
    std::wstring beside = ProgramFolder();
    // The program's folder counts if it holds an image; otherwise ChosenFolder stays empty and the
    // embedded images remain in use. A folder the user named skips this test, so its lack of
    // images is not passed over here.
    if (beside.empty() || !FolderHasAnImage(Utf8FromWide(beside))) return;
    folder = beside;
  }
  ChosenFolder = FullPath(folder);
  FirmwareDirFault fault;
  if (LoadFirmwareDir(Utf8FromWide(ChosenFolder), fault)) {
    TraceEvent("firmware", Utf8FromWide(ChosenFolder));
    return;
  }
  SetRefused = true;
  // RefusalText quotes ChosenFolder, which therefore has to be set by now.
  Refusal = RefusalText(fault);
  TraceEvent("firmware", "refused: " + FaultLine(fault));
}

void ShowFirmwareChoice(HWND owner) {
  if (ChosenFolder.empty()) return;
  if (SetRefused) {
    ShowRefusal(owner);
    return;
  }
  std::wstring box = Wide(text::FirmwareFolderInUse) + L"\r\n\r\n" + ChosenFolder;
  MessageBoxW(owner, box.c_str(), Wide(text::CaptionFirmwareFolder).c_str(), MB_ICONINFORMATION);
}

bool FirmwareReady(HWND owner) {
  // Also true when no folder was chosen. After a refusal each call shows the box again and returns
  // false, with no fallback to the embedded images.
  if (!SetRefused) return true;
  ShowRefusal(owner);
  return false;
}
