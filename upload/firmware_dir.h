// An image set read from a folder when the program starts (the Linux program's
// --firmware DIR; the Windows program's --firmware DIR, a folder dropped on it, or the
// files beside it), flashed in place of the embedded set: the vendor's files without a
// rebuild. The rules are written once here; firmware_files.h reaches the disk.
#pragma once

#include <cstddef>
#include <string>

// Larger than any image of 16-bit Intel HEX the adapter's loader takes (about 185 KB at
// most), so a larger file is not an image and is refused without being read whole.
inline constexpr std::size_t FirmwareFileLimit = 1024 * 1024;

enum class FolderFault { Unreadable, Missing, Twice, NotRegular, TooLarge, Invalid };

// Why a folder's set was refused: the first fault met, in sending order.
struct FirmwareDirFault {
  FolderFault kind = FolderFault::Unreadable;
  std::string path;      // the file, or the folder when it cannot be listed or a name is twice
  std::string name;      // the image's file name as the set knows it (UDATA9.hex ...)
  std::size_t line = 0;  // Invalid: the 1-based line of the fault
  std::string detail;    // Unreadable: the system's words; Invalid: the validator's reason;
                         // TooLarge: how large, in English
};

// Fills `fault` with what refused the set; always false, for the refusing function to
// return.
bool RefuseSet(FirmwareDirFault& fault, FolderFault kind, const std::string& path,
               const std::string& detail = "");
// Reads UDATA9.hex .. UDATAE.hex from `folder` (names matched without regard to case;
// regular files only, refused above FirmwareFileLimit before they are read) and checks
// each as the build does. When all six are valid they become the images that OpenImage
// finds; otherwise nothing changes and `fault` says why.
bool LoadFirmwareDir(const std::string& folder, FirmwareDirFault& fault);
// The fault in one line of English: "file:line: reason" or "file: reason".
std::string FaultLine(const FirmwareDirFault& fault);
// Whether `folder` holds at least one file named like an image, whatever the case.
bool FolderHasAnImage(const std::string& folder);
// Whether the images OpenImage finds are the stand-ins: those of a stand-in build, or a
// folder holding the same files.
bool StandInImagesInUse();
