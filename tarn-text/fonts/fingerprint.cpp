#include "tarn-text/fonts/fingerprint.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "tarn-text/fonts/font_tables.h"

namespace tarn {
namespace {

constexpr uint64_t kS0 = 0x243F6A8885A308D3;
constexpr uint64_t kS1 = 0x13198A2E03707344;
constexpr uint64_t kK = 0xA4093822299F31D0;
constexpr uint64_t kM = 0xF1357AEA2E62A9C5;
constexpr size_t kPrefix = 65536;

__extension__ using Wide = unsigned __int128;

uint64_t fold(uint64_t x, uint64_t y) {
  const Wide product = Wide{x} * y;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

template <class T>
uint64_t little(const uint8_t* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
  return v;
}

uint64_t byte_hash(std::span<const uint8_t> s) {
  const size_t m = s.size();
  const uint8_t* p = s.data();
  uint64_t a = kS0, b = kS1;
  if (m > 16) {
    for (size_t at = 0; m - at > 16; at += 16) {
      const uint64_t w0 = little<uint64_t>(p + at), w1 = little<uint64_t>(p + at + 8);
      a = std::exchange(b, fold(a ^ w0, w1 ^ kK));
    }
    a ^= little<uint64_t>(p + m - 16);
    b ^= little<uint64_t>(p + m - 8);
  } else if (m >= 8) {
    a ^= little<uint64_t>(p);
    b ^= little<uint64_t>(p + m - 8);
  } else if (m >= 4) {
    a ^= little<uint32_t>(p);
    b ^= little<uint32_t>(p + m - 4);
  } else if (m >= 1) {
    a ^= p[0];
    b ^= uint64_t{p[m - 1]} * 256 + p[m / 2];
  }
  return m ^ fold(a, b);
}

}  // namespace

uint64_t fold_hash_font_prefix(std::span<const uint8_t> bytes) {
  const size_t n = std::min(bytes.size(), kPrefix);
  uint64_t h = (bytes.size() * kM + byte_hash(bytes.first(n))) * kM;
  h = (h + byte_hash(bytes.last(n))) * kM;
  if (const std::optional<uint32_t> directory = face_offset(bytes, 0)) {
    if (const auto head = find_table(bytes, *directory, tag_of("head")))
      h = (h + byte_hash(*head)) * kM;
  }
  return std::rotl(h, 26);
}

}  // namespace tarn
