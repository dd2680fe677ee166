/*
 * Computes a SHA-256 digest over bytes handed in piecemeal. Sha256Begin must come first; Sha256Add
 * gathers the input into 64-byte blocks and folds each full one into the state, so how the input
 * is cut up does not matter. Sha256Hex pads through the same Sha256Add, which changes the record,
 * so the digest can be taken only once.
 */
#include "sha256.h"

#include <cstdio>

namespace {

constexpr std::uint32_t RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
    0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
    0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
    0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
    0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
    0xc67178f2};

// n has to lie in 1 to 31: 0 would shift a 32-bit value by 32, which is undefined.
constexpr std::uint32_t Rotate(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void Schedule(const std::uint8_t* block, std::uint32_t (&w)[64]) {
  // Bytes are taken big-endian: 61 62 63 80 become 0x61626380.
  for (int i = 0; i < 16; ++i)
    w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
           std::uint32_t{block[4 * i + 2]} << 8 | block[4 * i + 3];
  for (int i = 16; i < 64; ++i) {
    std::uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
    std::uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
}

void Compress(Sha256Record& hash) {
  std::uint32_t w[64];
  Schedule(hash.block, w);
  std::uint32_t v[8];
  for (int i = 0; i < 8; ++i) v[i] = hash.state[i];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t s1 = Rotate(v[4], 6) ^ Rotate(v[4], 11) ^ Rotate(v[4], 25);
    std::uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
    std::uint32_t t1 = v[7] + s1 + choice + RoundConstants[i] + w[i];
    std::uint32_t s0 = Rotate(v[0], 2) ^ Rotate(v[0], 13) ^ Rotate(v[0], 22);
    std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
    // t1, s0 and majority are computed from the old values before this shift. Afterwards v[4]
    // holds the old v[3], so adding t1 completes it, and v[0] is free to be overwritten.
    for (int j = 7; j > 0; --j) v[j] = v[j - 1];
    v[4] += t1;
    v[0] = t1 + s0 + majority;
  }
  for (int i = 0; i < 8; ++i) hash.state[i] += v[i];
}

}  // namespace

void Sha256Begin(Sha256Record& hash) {
  constexpr std::uint32_t Initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  for (int i = 0; i < 8; ++i) hash.state[i] = Initial[i];
  hash.filled = 0;
  hash.length = 0;
}

void Sha256Add(Sha256Record& hash, const void* bytes, std::size_t count) {
  const auto* in = static_cast<const std::uint8_t*>(bytes);
  for (std::size_t i = 0; i < count; ++i) {
    hash.block[hash.filled++] = in[i];
    if (hash.filled == sizeof hash.block) {
      Compress(hash);
      hash.filled = 0;
    }
  }
  hash.length += count;
}

std::string Sha256Hex(Sha256Record& hash) {
  // Taken before the padding, which Sha256Add also counts into length. For 3 bytes this is 24
  // bits: 0x80, 52 zeros and the 8 length bytes fill one block. With 60 bytes the zeros run past
  // the end of the block and on to 56 in a second one.
  const std::uint64_t bits = hash.length * 8;
  const std::uint8_t one = 0x80, zero = 0;
  Sha256Add(hash, &one, 1);
  while (hash.filled != 56) Sha256Add(hash, &zero, 1);
  std::uint8_t tail[8];
  for (int i = 0; i < 8; ++i) tail[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  Sha256Add(hash, tail, sizeof tail);
  std::string hex;
  char digits[9];
  for (std::uint32_t word : hash.state) {
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(word));
    hex += digits;
  }
  return hex;
}
