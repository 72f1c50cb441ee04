/*
 * Hashes words and byte strings into 64 bits by multiplying to 128 bits and xoring the two halves.
 * KeyHasher mixes each written value into its running state, so the order of writes matters; a
 * byte string is first reduced to one word by bytes_digest.
 */
#include "base/key_hasher.h"

#include <bit>
#include <cstring>

namespace base {

namespace {

constexpr uint64_t K = 0x243f6a8885a308d3;
constexpr uint64_t G = 0x9e3779b97f4a7c15;
constexpr uint64_t F = 0xf1357aea2e62a9c5;
constexpr uint64_t P1 = 0x243f6a8885a308d3;
constexpr uint64_t P2 = 0x13198a2e03707344;
constexpr uint64_t P3 = 0xa4093822299f31d0;

__extension__ typedef unsigned __int128 u128;

uint64_t mix(uint64_t p, uint64_t q) {
  u128 product = static_cast<u128>(p) * q;
  return static_cast<uint64_t>(product >> 64) ^ static_cast<uint64_t>(product);
}

uint64_t fold(uint64_t x) {
  return mix(x, G);
}

// One load each: long texts are hashed whole on every edit.
template <class Word>
uint64_t little_endian(const uint8_t* p) {
  Word v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
  return v;
}

uint64_t le64(const uint8_t* p) {
  return little_endian<uint64_t>(p);
}

uint64_t le32(const uint8_t* p) {
  return little_endian<uint32_t>(p);
}

// Takes the bit pattern, so 0.0 and -0.0 give different words though they compare equal.
uint64_t f32_word(float v) {
  return std::bit_cast<uint32_t>(v);
}

}  // namespace

uint64_t fold_hash_bytes(std::span<const uint8_t> b) {
  uint64_t a = P1, c = P2;
  size_t n = b.size();
  const uint8_t* p = b.data();
  if (n <= 16) {
    if (n >= 8) {
      // Below 16 bytes the two loads overlap: at n = 11 they take bytes 0 to 7 and 3 to 10.
      a ^= le64(p);
      c ^= le64(p + n - 8);
    } else if (n >= 4) {
      a ^= le32(p);
      c ^= le32(p + n - 4);
    } else if (n >= 1) {
      a ^= p[0];
      c ^= (uint64_t{p[n - 1]} << 8) | p[n / 2];
    }
  } else {
    // Leaves 1 to 16 bytes for the tail, which loads the last 16: at n = 20 the loop takes bytes 0
    // to 15, the tail 4 to 19.
    for (size_t o = 0; o < n - 16; o += 16) {
      uint64_t x = le64(p + o), y = le64(p + o + 8);
      uint64_t t = mix(a ^ x, P3 ^ y);
      a = c;
      c = t;
    }
    a ^= le64(p + n - 16);
    c ^= le64(p + n - 8);
  }
  return mix(a, c) ^ n;
}

uint64_t bytes_digest(std::span<const uint8_t> bytes) {
  return std::rotl(fold_hash_bytes(bytes) * F, 26);
}

void KeyHasher::write(uint64_t v) {
  state_ = fold(state_ ^ v ^ K);
}

void KeyHasher::write_f32(float v) {
  write(f32_word(v));
}

void KeyHasher::write_bytes(std::span<const uint8_t> bytes) {
  write(bytes_digest(bytes) ^ bytes.size());
}

void KeyHasher::write_str(std::string_view text) {
  write_bytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  write(0xff);
}

}  // namespace base
