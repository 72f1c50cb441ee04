/*
 * Converts colours into linear-light sRGB from the forms callers hold them in: Oklab,
 * premultiplied Oklab, encoded bytes and hex text. The premultiplied path divides by alpha and
 * then goes through the plain Oklab conversion, while hex text is turned into bytes whose colour
 * channels pass the sRGB decoding curve. The two base palettes are compile-time tables picked by
 * one flag. No state is kept, so calls may come in any order.
 */
#include "tarn-core/color.h"

#include <algorithm>
#include <cmath>

#include "base/fatal.h"

namespace tarn {

Color oklab_to_linear_srgb(float lightness, float a, float b) {
  // Björn Ottosson's published Oklab → linear sRGB matrices.
  float l_ = lightness + 0.3963377774f * a + 0.2158037573f * b;
  float m_ = lightness - 0.1055613458f * a - 0.0638541728f * b;
  float s_ = lightness - 0.0894841775f * a - 1.2914855480f * b;
  // Cubing undoes the cube root inside Oklab and keeps the sign, so a negative term goes into the
  // second matrix still negative.
  float l = l_ * l_ * l_;
  float m = m_ * m_ * m_;
  float s = s_ * s_ * s_;
  float red = 4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s;
  float green = -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s;
  float blue = -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s;
  return Color{std::clamp(red, 0.0f, 1.0f), std::clamp(green, 0.0f, 1.0f),
               std::clamp(blue, 0.0f, 1.0f), 1.0f};
}

Color premul_oklab_to_linear_srgb(std::span<const float> values) {
  if (values.size() < 4) base::fatal("premultiplied Oklab colour needs four values");
  float alpha = std::clamp(values[3], 0.0f, 1.0f);
  // Dividing by an alpha near zero would blow the channels up or give NaN, so such a colour
  // becomes transparent black, its tiny alpha dropped too.
  if (alpha <= 1e-6f) return Color{};
  Color c = oklab_to_linear_srgb(values[0] / alpha, values[1] / alpha, values[2] / alpha);
  c.a = alpha;
  return c;
}

float srgb_byte_to_linear(unsigned char c) {
  float v = static_cast<float>(c) / 255.0f;
  // Near black the curve is a straight line: byte 10 is 0.0392 and takes it, byte 11 is 0.0431 and
  // takes the power branch.
  if (v <= 0.04045f) return v / 12.92f;
  return std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float v) {
  return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

namespace {

std::optional<unsigned> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

}  // namespace

std::optional<Color> parse_hex_color(std::string_view text) {
  if (text.empty() || text[0] != '#') return std::nullopt;
  std::string_view digits = text.substr(1);
  if (digits.size() != 3 && digits.size() != 6 && digits.size() != 8) return std::nullopt;

  std::array<unsigned char, 4> bytes{0, 0, 0, 255};
  if (digits.size() == 3) {
    for (std::size_t i = 0; i < 3; ++i) {
      auto d = hex_digit(digits[i]);
      if (!d) return std::nullopt;
      // Times 17 repeats the digit, as in 15 * 17 = 255 and 8 * 17 = 136 = 0x88, so "#f80" equals
      // "#ff8800".
      bytes[i] = static_cast<unsigned char>(*d * 17);
    }
  } else {
    for (std::size_t i = 0; i < digits.size() / 2; ++i) {
      auto hi = hex_digit(digits[2 * i]);
      auto lo = hex_digit(digits[2 * i + 1]);
      if (!hi || !lo) return std::nullopt;
      bytes[i] = static_cast<unsigned char>(*hi * 16 + *lo);
    }
  }
  // Alpha is a plain fraction and skips the curve: "80" gives 128 / 255, about 0.502.
  float alpha = digits.size() == 8 ? static_cast<float>(bytes[3]) / 255.0f : 1.0f;
  return Color{srgb_byte_to_linear(bytes[0]), srgb_byte_to_linear(bytes[1]),
               srgb_byte_to_linear(bytes[2]), alpha};
}

namespace {

// The palette's white entries carry the float just below 1 in blue.
constexpr float kBlueWhite = 0.99999994f;
constexpr Color kPaletteWhite{1.0f, 1.0f, kBlueWhite, 1.0f};

constexpr Color white_alpha(float a) {
  return Color{1.0f, 1.0f, kBlueWhite, a};
}
constexpr Color ink(float a) {
  return Color{0.006887f, 0.008039f, 0.010767f, a};
}
constexpr Color shade(float a) {
  return Color{0.005851f, 0.007997f, 0.013900f, a};
}

// Entries are told apart by position alone, so this table and kDark must keep the same order;
// swapping two changes what a reader of either index gets.
constexpr KitBasePalette kLight{{
    {0.868684f, 0.879901f, 0.903139f, 1.0f},
    kPaletteWhite,
    {0.0f, 0.0f, 0.0f, 0.10f},
    {0.010532f, 0.011434f, 0.013429f, 1.0f},
    {0.117900f, 0.125389f, 0.141633f, 1.0f},
    {0.0f, 0.0f, 0.0f, 0.13f},
    ink(0.13f),
    ink(0.24f),
    kPaletteWhite,
    kPaletteWhite,
    ink(0.07f),
    ink(0.12f),
    shade(0.16f),
    shade(0.07f),
    shade(0.20f),
    shade(0.30f),
}};

constexpr KitBasePalette kDark{{
    {0.005943f, 0.006353f, 0.007244f, 1.0f},
    {0.011724f, 0.012528f, 0.014281f, 1.0f},
    white_alpha(0.05f),
    {0.863127f, 0.871499f, 0.888788f, 1.0f},
    {0.361402f, 0.373965f, 0.400520f, 1.0f},
    white_alpha(0.055f),
    white_alpha(0.05f),
    white_alpha(0.085f),
    {0.076344f, 0.079693f, 0.086830f, 1.0f},
    {0.955672f, 0.955672f, 0.955672f, 1.0f},
    white_alpha(0.016f),
    white_alpha(0.03f),
    {0.0f, 0.0f, 0.0f, 0.42f},
    {0.0f, 0.0f, 0.0f, 0.28f},
    {0.0f, 0.0f, 0.0f, 0.30f},
    {0.0f, 0.0f, 0.0f, 0.30f},
}};

}  // namespace

KitBasePalette kit_base_palette(bool dark) {
  return dark ? kDark : kLight;
}

}  // namespace tarn
