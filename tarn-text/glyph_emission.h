#pragma once

// Glyph emission from a text context: its mask cache fetches each glyph of
// a layout's lines inside a vertical band (none installed: glyphs draw
// nothing).

#include <cstdint>
#include <vector>

#include "tarn-text/atlas/emission.h"
#include "tarn-text/layout/glyph_quad.h"

namespace textlayout {
struct Layout;
}

namespace tarn {

class TextContext;
struct ShapedText;

// Appends one quad per glyph of the lines that meet [band_top, band_bottom]
// (−∞, +∞ for all). Colour indices come from the context's colour runs;
// text offsets are carried only when asked for.
void emit_glyph_run(TextContext& context, const textlayout::Layout& layout, float origin_x,
                    float origin_y, float scale, bool want_offsets, float band_top,
                    float band_bottom, std::vector<GlyphQuad>& quads);

// The quads of the glyphs of the cluster that starts at `text_offset`, as
// the atlas's emit_cluster_glyphs gives them.
void emit_cluster_glyphs(TextContext& context, const ShapedText& set, uint32_t text_offset,
                         float origin_x, float origin_y, float scale,
                         std::vector<GlyphQuad>& quads);

}  // namespace tarn
