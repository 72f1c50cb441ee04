#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace tarn {

// Linear-light sRGB with straight (not premultiplied) alpha.
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// `c`'s red, green and blue with `alpha`.
[[nodiscard]] constexpr Color with_alpha(Color c, float alpha) {
  return {c.r, c.g, c.b, alpha};
}

// An Oklab colour in linear-light sRGB with alpha 1. Each channel is
// clamped to 0..1 and nothing else maps it into the gamut, so an
// out-of-gamut colour loses the channels it overshoots.
[[nodiscard]] Color oklab_to_linear_srgb(float lightness, float a, float b);

// Motion interpolates colours as premultiplied Oklab (L·α, a·α, b·α, α).
// Fewer than four values is a broken invariant.
[[nodiscard]] Color premul_oklab_to_linear_srgb(std::span<const float> values);

// "#rgb", "#rrggbb" or "#rrggbbaa"; channels are sRGB-encoded, alpha is not.
[[nodiscard]] std::optional<Color> parse_hex_color(std::string_view text);

// The sRGB transfer function, encoded byte to linear light.
[[nodiscard]] float srgb_byte_to_linear(unsigned char c);
// Its inverse, linear light 0 … 1 to the encoded value 0 … 1.
[[nodiscard]] float linear_to_srgb(float v);

// The widget kit derives its accent colours from these sixteen entries.
using KitBasePalette = std::array<Color, 16>;

[[nodiscard]] KitBasePalette kit_base_palette(bool dark);

}  // namespace tarn
