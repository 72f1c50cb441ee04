#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/textlayout/layout.h"
#include "platform/textlayout/style.h"

struct hb_buffer_t;

namespace textlayout {

class FontCollection;

enum class Direction : uint8_t { Auto, LeftToRight, RightToLeft };

// Reusable scratch of shaping, kept by the owner of a collection.
class LayoutContext {
 public:
  LayoutContext();
  ~LayoutContext();
  LayoutContext(const LayoutContext&) = delete;
  LayoutContext& operator=(const LayoutContext&) = delete;
  hb_buffer_t* buffer() { return buffer_; }
  // The arrays a build fills and drops, kept here with their capacity so
  // that each key typed does not allocate them again.
  struct Scratch;
  Scratch& scratch() { return *scratch_; }
  // Bytes of text HarfBuzz has shaped with this context, windows and
  // retries included: what reshaping an edit cost.
  [[nodiscard]] uint64_t shaped_bytes() const { return shaped_bytes_; }
  void add_shaped_bytes(uint64_t bytes) { shaped_bytes_ += bytes; }

 private:
  hb_buffer_t* buffer_;
  std::unique_ptr<Scratch> scratch_;
  uint64_t shaped_bytes_ = 0;
};

// The ranged style builder: a default property applies to the whole text, a
// ranged one to its byte range (clamped to the text), and where ranges
// overlap the one pushed later wins. `build` itemises (bidi, script, style,
// font by fallback), shapes with HarfBuzz and finds break opportunities;
// the layout comes back without lines.
class RangedBuilder {
 public:
  RangedBuilder(std::string_view text, float scale, Direction direction);

  void push_default(Property property);
  void push(Property property, uint32_t start, uint32_t end);
  void push_inline_box(const InlineBox& box);

  [[nodiscard]] Layout build(LayoutContext& context, const FontCollection& fonts) const;
  // The same layout, taking from `previous` (the layout of the text this
  // one was edited from, or null) the glyphs the edit leaves: HarfBuzz
  // reshapes only between the safe cuts around the edit.
  [[nodiscard]] Layout build(LayoutContext& context, const FontCollection& fonts,
                             const Layout* previous) const;

 private:
  struct RangedProperty {
    Property property;
    Range range;
  };
  [[nodiscard]] std::vector<ResolvedStyle> resolve_styles(
      std::vector<uint32_t>& style_starts) const;

  std::string text_;
  float scale_;
  Direction direction_;
  std::vector<Property> defaults_;
  std::vector<RangedProperty> ranged_;
  std::vector<InlineBox> boxes_;
};

}  // namespace textlayout
