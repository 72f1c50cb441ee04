/*
 * Gathers what glyph drawing needs to know of a run's font from the layout's shared tables, which
 * the run refers to by index and range.
 */
#include "tarn-text/atlas/run_font.h"

namespace tarn {

GlyphRunFont glyph_run_font(const textlayout::Layout& layout, const textlayout::Line& line,
                            const textlayout::Run& run) {
  const textlayout::FontRecord& record = layout.fonts[run.font];
  GlyphRunFont font;
  font.data = record.data;
  font.font_id = record.font_id;
  font.face_index = record.face_index;
  // Without coordinates there is no first element to point at, so the key keeps its default.
  if (run.coords.size() > 0)
    font.instance_key = glyph_instance_key(&layout.coords[run.coords.start], run.coords.size());
  font.size = run.font_size;
  font.baseline = line.metrics.baseline;
  font.skew = run.synthetic_oblique ? 12 : 0;  // degrees
  font.embolden = (layout.styles[run.style].brush & 0x8000) != 0 ? 1 : 0;
  font.coords_start = run.coords.start;
  font.coords_end = run.coords.end;
  return font;
}

}  // namespace tarn
