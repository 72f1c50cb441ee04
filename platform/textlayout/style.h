#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/textlayout/font_collection.h"

namespace textlayout {

// An OpenType feature or variation setting: the tag reads big-endian
// ('wght' is 0x77676874).
struct FontFeature {
  uint32_t tag = 0;
  uint16_t value = 0;
  bool operator==(const FontFeature&) const = default;
};
struct FontVariation {
  uint32_t tag = 0;
  float value = 0;
  bool operator==(const FontVariation&) const = default;
};

constexpr uint32_t make_tag(const char (&t)[5]) {
  return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) |
         (uint32_t(uint8_t(t[2])) << 8) | uint32_t(uint8_t(t[3]));
}

// CSS font-feature-settings / font-variation-settings texts: entries that
// do not parse are skipped.
std::vector<FontFeature> parse_feature_settings(std::string_view text);
std::vector<FontVariation> parse_variation_settings(std::string_view text);

struct LineHeight {
  enum class Kind : uint8_t { Absolute, FontSizeRelative };
  Kind kind = Kind::FontSizeRelative;
  float value = 1.25f;
  bool operator==(const LineHeight&) const = default;
};

enum class WrapMode : uint8_t { Wrap, NoWrap };

// A font family stack: names tried in order, glyph by glyph.
using FamilyStack = std::shared_ptr<const std::vector<std::string>>;

// Style properties, pushed as defaults or for byte ranges. Lengths are
// logical pixels; the builder multiplies them by its scale.
namespace prop {
struct Families {
  FamilyStack stack;
};
struct Locale {
  std::string tag;
};
struct FontSize {
  float value;
};
struct Weight {
  float value;
};
struct Style {
  FontStyle value;
};
struct Features {
  std::vector<FontFeature> list;
};
struct Variations {
  std::vector<FontVariation> list;
};
struct LineHeight {
  textlayout::LineHeight value;
};
struct LetterSpacing {
  float value;
};
struct WordSpacing {
  float value;
};
struct Brush {
  uint16_t value;
};
struct Wrap {
  WrapMode value;
};
}  // namespace prop

using Property = std::variant<prop::Families, prop::Locale, prop::FontSize, prop::Weight,
                              prop::Style, prop::Features, prop::Variations, prop::LineHeight,
                              prop::LetterSpacing, prop::WordSpacing, prop::Brush, prop::Wrap>;

// The resolved style of a stretch of text, in device pixels.
struct ResolvedStyle {
  FamilyStack families;
  std::string locale;
  float font_size = 16;
  float weight = 400;
  FontStyle style = FontStyle::Normal;
  std::vector<FontFeature> features;
  std::vector<FontVariation> variations;
  LineHeight line_height;
  float letter_spacing = 0;
  float word_spacing = 0;
  uint16_t brush = 0;
  WrapMode wrap = WrapMode::Wrap;

  bool operator==(const ResolvedStyle& other) const;
  // Equal in everything that changes glyphs (all but brush and wrap).
  [[nodiscard]] bool same_shaping(const ResolvedStyle& other) const;
};

}  // namespace textlayout
