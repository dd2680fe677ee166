// Where the Linux build keeps its images: one table standing for both the Windows string
// table (id -> name) and the "TEXT" resources (name -> zero-terminated text).
#pragma once

#include <cstddef>

struct FirmwareEntry {
  int string_id;
  const char* name;
  const char* text;  // nullptr: the name is listed but no image by that name exists
};

struct FirmwareTable {
  const FirmwareEntry* entries;
  std::size_t count;
};

// The table that ImageName and OpenImage read: the embedded images, unless a test has
// put another table here to see how the lookup meets a missing image.
extern const FirmwareTable* FirmwareInUse;
