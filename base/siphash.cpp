/*
 * Computes SipHash-1-3 of a byte string under a 128-bit key: one round for each eight-byte word,
 * then three to finish, all on one four-word state.
 */
#include "base/siphash.h"

#include <bit>

namespace base {
namespace {

struct SipState {
  uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
  void compress(uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

uint64_t load_le(std::span<const uint8_t> bytes) {
  // Built by shifts, so the word is the same on any byte order; an empty span gives 0.
  uint64_t m = 0;
  for (size_t i = 0; i < bytes.size(); ++i)
    m |= uint64_t{bytes[i]} << (8 * i);
  return m;
}

}  // namespace

uint64_t sip_hash_1_3(const SipKey& key, std::span<const uint8_t> bytes) {
  SipState s{key.k0 ^ 0x736f6d6570736575ull, key.k1 ^ 0x646f72616e646f6dull,
             key.k0 ^ 0x6c7967656e657261ull, key.k1 ^ 0x7465646279746573ull};
  // At most 7 bytes stay past the whole words, leaving the top byte free for the length: 20 bytes
  // make two words, then 4 bytes with 20 above them.
  const size_t whole = bytes.size() / 8 * 8;
  for (size_t at = 0; at < whole; at += 8)
    s.compress(load_le(bytes.subspan(at, 8)));
  // The last word carries the remaining bytes and the length's low byte.
  s.compress(load_le(bytes.subspan(whole)) | uint64_t{bytes.size()} << 56);
  s.v2 ^= 0xff;
  for (int i = 0; i < 3; ++i)
    s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace base
