#pragma once

// Mip chains: every picture drawn from an image file is a chain of levels,
// each half the one above down to 1 × 1, stored sRGB-encoded and
// premultiplied in linear light. The conversions are exact to the byte and
// table-driven.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "tarn-core/image.h"

namespace tarn {

struct SrgbTables {
  std::array<float, 256> decode;     // byte → linear
  std::array<float, 256> threshold;  // linear value from which a byte rounds up
  std::array<uint8_t, 4097> coarse;  // thresholds ≤ i / 4096
  std::array<float, 256> alpha;      // byte / 255

  // Built once, on first use.
  [[nodiscard]] static const SrgbTables& get();
  // The exactly rounded sRGB byte of a linear value in 0..1.
  [[nodiscard]] uint8_t encode(float linear) const;
};

inline constexpr char kBadRgbaSize[] = "RGBA image dimensions or byte length are invalid";
inline constexpr uint32_t kMaxImageSide = 8192;

// Straight-alpha sRGB RGBA rows in; the chain out, without animation.
[[nodiscard]] base::Result<ImageData> build_mip_chain(uint32_t width, uint32_t height,
                                                      std::span<const uint8_t> rgba);
// The same from pixels the chain takes over: level 0 is made in place.
[[nodiscard]] base::Result<ImageData> build_mip_chain(uint32_t width, uint32_t height,
                                                      std::vector<uint8_t>&& rgba);

}  // namespace tarn
