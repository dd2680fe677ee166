// SHA-256 (FIPS 180-4), for the digest of the image set a run flashes: a script that reads
// the records can tell which firmware went into which adapter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Sha256Record {
  std::uint32_t state[8];
  std::uint8_t block[64];
  std::size_t filled = 0;
  std::uint64_t length = 0;  // bytes taken so far
};

void Sha256Begin(Sha256Record& hash);
void Sha256Add(Sha256Record& hash, const void* bytes, std::size_t count);
// The digest as 64 lower-case hex digits; the record is spent.
std::string Sha256Hex(Sha256Record& hash);
