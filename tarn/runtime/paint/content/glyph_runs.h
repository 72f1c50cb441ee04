#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "base/rc.h"
#include "tarn-core/instance.h"
#include "tarn-text/layout/glyph_quad.h"
#include "tarn-text/layout/text_layout.h"
#include "tarn/runtime/paint/content/content_cx.h"
#include "tarn/runtime/paint/content/glyph_colors.h"
#include "tarn/runtime/paint/records/display_list.h"
#include "tarn/runtime/paint/records/glyph_run_cache.h"
#include "tarn/runtime/paint/records/scaled_texts.h"
#include "tarn/runtime/paint/records/slide_state.h"

namespace tarn {

class GlyphAtlas;
struct ImageAtlas;
class TextContext;
struct ParagraphView;
struct RevealPhase;

// What the glyph step of one node shares across its paragraphs.
struct NodeGlyphs {
  TextContext& text;
  ImageAtlas* images = nullptr;  // none: inline pictures are not drawn
  std::vector<Instance>& out;
  GlyphRunCache& cache;
  ScaledTexts& scaled_texts;
  std::vector<GlyphQuad>& quads;  // scratch
  std::uint64_t node_id = 0;
  GlyphColorRules colors;
  const RevealPhase* reveal = nullptr;     // the words of the text still fading in
  double now = 0.0;                        // the clock the reveal reads
  float origin_x = 0.0f, origin_y = 0.0f;  // the text's origin
  float node_scale = 1.0f;
  float raster_scale = 1.0f;
  float device_scale = 1.0f;
  RasterMode raster_mode = RasterMode::FollowScale;
  std::array<float, 2> shift{};  // the sub-pixel shift of a moving node
  Vec4 clip = kUnboundedClip;
  ClipFade fade;
  float band_top = -1000000.0f, band_bottom = 1000000.0f;
  float band_margin = 0.0f;         // in the text's units
  bool direct = false;              // emitted afresh every frame (volatile or secure)
  bool flight_destination = false;  // a text flight draws the node's text
  // Glyphs outside the clip are dropped, or outside `cull_clip` when it is
  // narrower: a scrolled field's visible text.
  bool cull = true;
  std::optional<Vec4> cull_clip;
  std::uint64_t& draw_items;
  // While a slide is open: every draw item's box and whether it passed the
  // clip, so that the slide's frames can tell when a glyph would appear.
  std::vector<SlideBox>* slide_boxes = nullptr;
};

// Whether a quad lies entirely above, below, left or right of the clip.
[[nodiscard]] bool quad_outside_clip(const GlyphQuad& q, const Vec4& clip);

// Adds a mask glyph's texels (three per pixel for subpixel masks) to its
// page's entry; false for a quad whose atlas use cannot be replayed (an
// inline picture, or a glyph drawn from its outline).
bool record_page_use(std::vector<GlyphPageUse>& pages, const GlyphQuad& q);

// Whether a band [top, bottom] of a layout's own units reaches one of its
// lines: every way of emitting glyphs draws the lines from the first whose
// bottom reaches the band's top while their tops are not below its bottom,
// so a layout the band misses emits nothing.
[[nodiscard]] bool band_reaches_lines(const textlayout::Layout& layout, float top, float bottom);

// One paragraph (or the single layout, `view` null) of a node's text.
struct ParagraphGlyphs {
  const TextLayout& layout;
  const ParagraphView* view = nullptr;
  float top = 0.0f;                // in the text's units
  std::span<const TextSpan> runs;  // the paragraph's style runs, displayed bytes
};

// Emits the paragraph's visible glyphs and turns them into records, or
// copies its run from an earlier frame when nothing that shapes them
// changed.
void paint_paragraph_glyphs(NodeGlyphs& node, const ParagraphGlyphs& paragraph);

}  // namespace tarn
