// The disk as the firmware folder's rules need it, one implementation per platform
// (firmware_files_posix.cpp, firmware_files_win32.cpp). Paths are UTF-8 text; the
// Windows twin hands them to the wide functions, so any folder name works.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "firmware_dir.h"

// The separator the platform's paths are joined with.
extern const char FolderSeparator;

// The names of the folder's entries; false (with `error`) when it cannot be listed.
bool ListFolder(const std::string& folder, std::vector<std::string>& names, std::string& error);
// The whole of a regular file of at most `limit` bytes. A device or a pipe by that name
// could block or never end, and a larger file is refused once its size is known, before
// it is read; `fault` gets the kind and the detail.
bool ReadRegularFile(const std::string& path, std::size_t limit, std::string& bytes,
                     FirmwareDirFault& fault);
