/*
 * Keeps a part's flash as bytes plus written marks: erasing resets both, records fill them in, and
 * two memories can be compared. LoadHexFile builds a memory from a file by the same ParseHexRecord
 * and WriteRecord that the loader uses on received lines.
 */
#include "part_memory.h"

#include <fstream>

namespace {

constexpr std::uint8_t ErasedValue = 0xFF;

const char* VerdictText(RecordVerdict verdict) {
  switch (verdict) {
    case RecordVerdict::BadChecksum: return "bad checksum";
    case RecordVerdict::OutOfRange: return "data beyond 0xFFFF";
    default: return "malformed record";
  }
}

}  // namespace

void ErasePart(PartMemory& memory) {
  for (long i = 0; i < PartBytes; ++i) {
    memory.bytes[i] = ErasedValue;
    memory.written[i] = false;
  }
}

void WriteRecord(PartMemory& memory, const HexRecord& record) {
  for (unsigned i = 0; i < record.count; ++i) {
    memory.bytes[record.address + i] = record.data[i];
    memory.written[record.address + i] = true;
  }
}

bool LoadHexFile(const std::string& path, PartMemory& memory, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = path + ": cannot be read";
    return false;
  }
  ErasePart(memory);
  std::string line;
  for (long number = 1; std::getline(file, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    HexRecord record;
    RecordVerdict verdict = ParseHexRecord(line.data(), line.size(), record);
    // Reading stops at the end record, so lines after it are neither checked nor stored.
    if (verdict == RecordVerdict::End) return true;
    if (verdict != RecordVerdict::Data) {
      error = path + ": line " + std::to_string(number) + ": " + VerdictText(verdict);
      return false;
    }
    WriteRecord(memory, record);
  }
  // On failure the memory keeps the records written so far.
  error = path + ": no end record";
  return false;
}

long FirstDifference(const PartMemory& a, const PartMemory& b) {
  for (long i = 0; i < PartBytes; ++i) {
    if (a.written[i] != b.written[i]) return i;
    // The marks are equal here, so bytes are compared only where both sides were written.
    if (a.written[i] && a.bytes[i] != b.bytes[i]) return i;
  }
  return -1;
}
