#pragma once

// The key of a rasterised icon: the icon's address and one packed word,
// size in bits 0–23, the size phase (1/64 pixel below the whole size) in
// bits 24–29 and the mirror flag in bit 31.

#include <cstddef>
#include <cstdint>

#include "base/siphash.h"

namespace tarn {

struct IconKey {
  uint64_t icon = 0;
  uint32_t bits = 0;
  bool operator==(const IconKey&) const = default;
};

// size | phase << 24 | mirror << 31, the phase being how far the exact size
// lies below the whole size, rounded to 1/64 pixel and clamped to 0..63.
[[nodiscard]] uint32_t icon_key_bits(uint32_t size, float exact_size, bool mirror);
// The size a keyed raster is drawn at: size − phase / 64.
[[nodiscard]] float icon_key_pixel_scale(uint32_t bits);

// SipHash-1-3 of the address and the word, as 12 little-endian bytes.
[[nodiscard]] uint64_t sip_hash_icon_key(const base::SipKey& keys, const IconKey& key);

// Keyed with fresh random keys per table, so that icon addresses cannot
// steer the table into collisions.
struct IconKeyHash {
  IconKeyHash();
  size_t operator()(const IconKey& key) const {
    return static_cast<size_t>(sip_hash_icon_key(keys, key));
  }
  base::SipKey keys;
};

}  // namespace tarn
