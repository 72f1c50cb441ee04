#pragma once

// The records text painters push besides the paint pass's own: rounded
// boxes, and the glyphs of a laid-out text one record per quad.

#include <optional>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn-text/layout/glyph_quad.h"
#include "tarn-text/style/text_style.h"

namespace textlayout {
struct Layout;
}

namespace tarn {

struct ImageAtlas;
class TextContext;

// Where a text painter's records go, and the working space it borrows.
struct TextPaintTarget {
  std::vector<Instance>& list;
  TextContext& context;
  ImageAtlas* images;  // none: inline pictures are not drawn
  std::vector<GlyphQuad>& quads;
};

// A straight linear colour as a record stores it (see `srgb_encode_color`).
[[nodiscard]] Vec4 prepared_span_fill(const SpanColor& color, float opacity, bool srgb_blend);

// A kind-0 box with one radius on every corner, no border, opacity 1.
[[nodiscard]] Instance box_record(const Vec4& rect, float radius, const Vec4& fill,
                                  const Vec4& clip, const UVec4& fade);

// Moves and scales records about a point: a point p lands at
// to + (p − from) × factor, sizes grow by factor.
struct QuadMapping {
  float from_x = 0, from_y = 0;
  float to_x = 0, to_y = 0;
  float factor = 1;
};

// Moves a glyph's record as `m` moves its quad. A mask glyph moved or
// scaled samples the mask's own footprint (three texels per pixel for a
// subpixel mask) with filtering; an outline glyph moves its pen and zoom.
void map_glyph_record(Instance& record, const GlyphQuad& quad, const QuadMapping& m);

struct GlyphPaint {
  SpanColor color;  // straight, for the colour tables
  Vec4 fill;        // the same colour prepared
  Vec4 clip = kUnboundedClip;
  ClipFade fade;
  std::optional<QuadMapping> mapping;
};

// Sets the colour tables to the paint colour without spans, emits every
// line of the layout at (x, y) and `scale`, and pushes one record per quad.
void paint_layout_glyphs(const TextPaintTarget& target, const textlayout::Layout& layout, float x,
                         float y, float scale, const GlyphPaint& paint);

}  // namespace tarn
