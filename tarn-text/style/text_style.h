#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarn {

// Which family stack a text's base style draws from.
enum class FamilyKind : uint8_t { Primary = 0, Secondary = 1, Named = 2, Monospace = 3 };

// Where a text's optical size axis comes from: the font size, the font's
// own default, or the style's `optical_size`.
enum class OpticalSizeMode : uint32_t { Automatic = 0, AsGiven = 1, Fixed = 2 };

// The base style of a text, logical pixels.
struct TextStyle {
  FamilyKind family_kind = FamilyKind::Primary;
  std::string family;  // the family list text for Named
  OpticalSizeMode optical_size_mode = OpticalSizeMode::Automatic;
  float optical_size = 0;          // used when Fixed
  std::string variation_settings;  // CSS font-variation-settings
  std::string feature_settings;    // CSS font-feature-settings
  float font_size = 16;
  float weight = 400;
  float line_height = 0;  // 0 or less: automatic
  float letter_spacing = 0;
  bool italic = false;
};

// The height of an automatic line at a font size, in points.
inline float automatic_line_height(float font_size) {
  return 1.25f * font_size;
}

// The style's line height in points: its own, or the automatic one.
inline float style_line_height(const TextStyle& style) {
  return style.line_height > 0 ? style.line_height : automatic_line_height(style.font_size);
}

struct SpanColor {
  float r = 0, g = 0, b = 0, a = 1;
};

// A byte range that one span colours; `span` is its 1-based position in
// the span list.
struct StyleRange {
  uint32_t start = 0;
  uint32_t end = 0;
  uint16_t span = 0;
  bool operator==(const StyleRange&) const = default;
};

// A byte range of a text, end exclusive.
struct ByteSpan {
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const ByteSpan&) const = default;
};

struct SpanBackground {
  SpanColor color;
  float radius = 0;
};

struct SpanUnderline {
  SpanColor color;
  float offset = 0;
  float thickness = 0;
};

// One style span of a rich text; later spans win where spans overlap.
struct TextSpan {
  std::optional<float> weight;
  std::optional<float> font_size;
  std::optional<SpanColor> color;  // paint only
  std::optional<SpanBackground> background;
  std::optional<SpanUnderline> underline;
  uint32_t start = 0;
  uint32_t end = 0;
  float background_padding = 0;
  bool monospace = false;
  bool italic = false;

  // Changes layout: non-empty and sets something shaping or decorations use.
  [[nodiscard]] bool relevant() const {
    return start < end && (weight || monospace || font_size || italic || background || underline);
  }
};

// A paragraph's block kind and nesting level.
enum class BlockKind : uint8_t {
  PlainBlock = 0,
  BulletItem = 1,
  NumberedItem = 2,
  Quote = 3,
  CodeBlock = 4
};
struct BlockStyle {
  BlockKind kind = BlockKind::PlainBlock;
  uint8_t level = 0;
  bool operator==(const BlockStyle&) const = default;
};

// A forced or planned width of one line: paragraph, line within it, width
// in device pixels.
struct LineWidth {
  uint64_t paragraph = 0;
  uint64_t line = 0;
  float width = 0;
  bool operator==(const LineWidth&) const = default;
};

// The sized part of an inline item: its key, whether it is a box (kind 1)
// and that box's three measures.
struct InlineItemBox {
  uint64_t key = 0;
  bool boxed = false;
  std::array<uint32_t, 3> values{};
};

// An inline item of a text: a byte range with up to two payload parts.
struct InlineItem {
  uint32_t start = 0;
  uint32_t end = 0;
  std::optional<uint64_t> image;
  std::optional<InlineItemBox> box;
};

// A text range bracketed by two inline boxes (padded spans, inline items).
struct BoxedRange {
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t key = 0;
  uint32_t start_padding = 0;
  uint32_t end_padding = 0;
  bool collapse = false;
  float box_height = 0;
  float box_offset = 0;
};

}  // namespace tarn
