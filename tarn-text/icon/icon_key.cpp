/*
 * Packs an icon's raster size into one key word and unpacks it again, and hashes the whole key
 * with SipHash under keys drawn when an IconKeyHash is constructed.
 */
#include "tarn-text/icon/icon_key.h"

#include <array>
#include <cmath>

#include "platform/os/random.h"

namespace tarn {

uint32_t icon_key_bits(uint32_t size, float exact_size, bool mirror) {
  // Size 20 with exact size 19.25 gives phase 48, which icon_key_pixel_scale turns back into 20 −
  // 48/64 = 19.25. A NaN fails both comparisons and gives phase 0.
  const float raw = std::round((static_cast<float>(size) - exact_size) * 64.0f);
  const uint32_t phase = raw >= 63 ? 63 : raw > 0 ? static_cast<uint32_t>(raw) : 0;
  return size | phase << 24 | (mirror ? 1u << 31 : 0u);
}

float icon_key_pixel_scale(uint32_t bits) {
  const uint32_t size = bits & 0xffffff, phase = bits >> 24 & 63;
  return static_cast<float>(size) - static_cast<float>(phase) / 64.0f;
}

uint64_t sip_hash_icon_key(const base::SipKey& keys, const IconKey& key) {
  std::array<uint8_t, 12> bytes;
  for (size_t i = 0; i < 8; ++i)
    bytes[i] = static_cast<uint8_t>(key.icon >> (8 * i));
  for (size_t i = 0; i < 4; ++i)
    bytes[8 + i] = static_cast<uint8_t>(key.bits >> (8 * i));
  return base::sip_hash_1_3(keys, bytes);
}

IconKeyHash::IconKeyHash() {
  std::array<std::byte, 16> random;
  os::random_bytes(random);
  for (size_t i = 0; i < 8; ++i) {
    keys.k0 |= uint64_t{std::to_integer<uint8_t>(random[i])} << (8 * i);
    keys.k1 |= uint64_t{std::to_integer<uint8_t>(random[8 + i])} << (8 * i);
  }
}

}  // namespace tarn
