/*
 * Gathers the font, size, baseline and synthetic styling of one glyph run from the layout's
 * tables: the run names its font, style and coordinates by index, and the line supplies the
 * baseline.
 */
#include "tarn-text/layout/run_font.h"

namespace tarn {

namespace {

constexpr uint8_t kObliqueSkew = 12;  // degrees
// Shaping marks runs it emboldens itself in the top bit of the brush.
constexpr uint16_t kSyntheticBoldBrush = 0x8000;

}  // namespace

GlyphRunFont glyph_run_font(const textlayout::Layout& layout, const textlayout::Line& line,
                            const textlayout::Run& run) {
  const textlayout::FontRecord& record = layout.fonts[run.font];
  GlyphRunFont font;
  font.data = record.data;
  font.font_id = record.font_id;
  font.face_index = record.face_index;
  // Without coordinates the key keeps its default, and a possibly empty `coords` is not indexed.
  if (run.coords.size() > 0)
    font.instance_key = glyph_instance_key(&layout.coords[run.coords.start], run.coords.size());
  font.size = run.font_size;
  font.baseline = line.metrics.baseline;
  font.skew = run.synthetic_oblique ? kObliqueSkew : 0;
  font.embolden = (layout.styles[run.style].brush & kSyntheticBoldBrush) != 0 ? 1 : 0;
  // Still a range into `layout.coords`, so it has meaning only together with that layout.
  font.coords_start = run.coords.start;
  font.coords_end = run.coords.end;
  return font;
}

}  // namespace tarn
