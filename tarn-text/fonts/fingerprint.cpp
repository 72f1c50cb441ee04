/*
 * Mixes a font's length, its first and last bytes and, where one can be found, its head table into
 * one 64-bit value by repeated multiply and add.
 */
#include "tarn-text/fonts/fingerprint.h"

#include <algorithm>
#include <bit>

#include "base/key_hasher.h"
#include "tarn-text/fonts/font_tables.h"

namespace tarn {
namespace {

constexpr uint64_t kM = 0xF1357AEA2E62A9C5;
constexpr size_t kPrefix = 65536;

}  // namespace

uint64_t fold_hash_font_prefix(std::span<const uint8_t> bytes) {
  // A font of up to 64 KiB is hashed whole both times.
  const size_t n = std::min(bytes.size(), kPrefix);
  uint64_t h = (bytes.size() * kM + base::fold_hash_bytes(bytes.first(n))) * kM;
  h = (h + base::fold_hash_bytes(bytes.last(n))) * kM;
  if (const std::optional<uint32_t> directory = face_offset(bytes, 0)) {
    if (const auto head = find_table(bytes, *directory, tag_of("head")))
      h = (h + base::fold_hash_bytes(*head)) * kM;
  }
  return std::rotl(h, 26);
}

}  // namespace tarn
