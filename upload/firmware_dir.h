// An image set read from a folder when the program starts (the Linux program's
// --firmware DIR), flashed in place of the embedded set: the vendor's files without a
// rebuild.
#pragma once

#include <cstddef>
#include <string>

// Larger than any image of 16-bit Intel HEX the adapter's loader takes (about 185 KB at
// most), so a larger file is not an image and is refused without being read whole.
inline constexpr std::size_t FirmwareFileLimit = 1024 * 1024;

// Reads UDATA9.hex .. UDATAE.hex from `folder` (names matched without regard to case) and
// checks each as the build does. When all six are valid they become the images that
// OpenImage finds; otherwise nothing changes and `error` says "file:line: reason" or
// "file: reason".
bool LoadFirmwareDir(const std::string& folder, std::string& error);
// Whether the images OpenImage finds are the stand-ins: those of a stand-in build, or a
// folder holding the same files.
bool StandInImagesInUse();
