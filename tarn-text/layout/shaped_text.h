#pragma once

// What the measuring path keeps per text: the shared layout with the
// text's grapheme clusters, glyph runs and glyphs in the form paint draws
// cluster by cluster (one flying character of a text animation, say).

#include <cstdint>
#include <string_view>
#include <vector>

#include "tarn-text/layout/glyph_quad.h"
#include "tarn-text/layout/text_layout.h"

namespace tarn {

// One grapheme cluster: its first byte, its x in layout coordinates (a
// multiple of 1/64) and the first of its glyphs.
struct ShapedCluster {
  uint32_t offset = 0;
  float x = 0;
  uint32_t first_glyph = 0;
  bool operator==(const ShapedCluster&) const = default;
};

// One glyph run of a line: its normalised variation coordinates and its
// font (whose coordinate range is the run's in the layout).
struct ShapedRun {
  std::vector<int16_t> coords;
  GlyphRunFont font;
};

// x is the pen position plus the x offset in layout coordinates, y the
// offset from the run's baseline; run indexes the runs.
struct ShapedGlyph {
  uint32_t id = 0;
  float x = 0;
  float y = 0;
  uint16_t run = 0;
};

// Fields in this order so that dropping the record releases the layout
// before the arrays.
struct ShapedText {
  // One record per grapheme in text order, then a closing record (text
  // length, layout width rounded up to 1/64, glyph count). The glyphs of
  // cluster i run up to the first glyph of record i + 1.
  std::vector<ShapedCluster> clusters;
  std::vector<ShapedRun> runs;  // lines in order, a line's runs in visual order
  std::vector<ShapedGlyph> glyphs;
  TextLayout layout;
};
using SharedShapedText = base::Rc<ShapedText>;

// Groups the layout's glyphs by the grapheme clusters of `text` (the text
// the layout was shaped from).
[[nodiscard]] ShapedText build_cluster_glyph_set(TextLayout layout, std::string_view text);

}  // namespace tarn
