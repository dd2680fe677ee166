// A part's 64 KiB of flash as the loader wrote it, with a mark on every byte written, so
// that "never written" and "written with the erased value" stay apart.
#pragma once

#include <cstdint>
#include <string>

#include "hex_record.h"

constexpr long PartBytes = 0x10000;

struct PartMemory {
  std::uint8_t bytes[PartBytes];
  bool written[PartBytes];
};

void ErasePart(PartMemory& memory);

// The record must be a data record that ParseHexRecord found within the part.
void WriteRecord(PartMemory& memory, const HexRecord& record);

// Fills memory from an Intel HEX file, which must be well formed and end with the end record.
bool LoadHexFile(const std::string& path, PartMemory& memory, std::string& error);

// The first address where the two differ (content or written mark), -1 when they are equal.
long FirstDifference(const PartMemory& a, const PartMemory& b);

// The adapter's six flash parts, in the order its loader asks for them.
constexpr int PartCount = 6;
inline constexpr const char* PartNames[PartCount] = {"UDATA9", "UDATAA", "UDATAB",
                                                    "UDATAC", "UDATAD", "UDATAE"};
