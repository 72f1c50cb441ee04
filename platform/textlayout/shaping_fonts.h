#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/textlayout/hb_handles.h"
#include "platform/textlayout/style.h"

namespace textlayout {

// A face's line metrics in font units, as HarfBuzz reports them; a run
// scales them to its size.
struct FontUnitMetrics {
  hb_position_t ascender = 0;
  hb_position_t descender = 0;
  hb_position_t line_gap = 0;
  std::optional<hb_position_t> cap_height;
  std::optional<hb_position_t> underline_offset;
  std::optional<hb_position_t> underline_size;
  std::optional<hb_position_t> strikethrough_offset;
  std::optional<hb_position_t> strikethrough_size;
};

// The HarfBuzz font a run shapes with: the face's font varied by the run's
// settings, its normalised coordinates and metrics.
struct ShapingFont {
  HbFont font;
  std::vector<int16_t> coords;
  FontUnitMetrics metrics;
};

// Shaping fonts made once per face font and variation settings and kept:
// making and varying a HarfBuzz font and reading its metrics costs about as
// much as shaping a short run, and a paragraph's runs share a few fonts.
class ShapingFonts {
 public:
  // The reference holds until the next call.
  const ShapingFont& get(hb_font_t* face_font, std::span<const FontVariation> variations);

 private:
  struct Entry {
    HbFont face_font;  // a reference, so that the key stays this font's
    std::vector<FontVariation> variations;
    ShapingFont shaping;
  };
  std::vector<Entry> entries_;
};

}  // namespace textlayout
