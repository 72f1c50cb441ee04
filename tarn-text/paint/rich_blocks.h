#pragma once

// What rich-text blocks paint besides their glyphs: list markers, the bar
// beside quotations and the background behind code blocks.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn-text/paint/text_colors.h"
#include "tarn-text/paragraphs/queries.h"
#include "tarn-text/style/text_style.h"

namespace tarn {

struct ImageAtlas;
class TextContext;
struct GlyphQuad;

struct BlockMarker {
  float indent = 0;    // device pixels from the text's origin
  float baseline = 0;  // device pixels
  BlockKind kind = BlockKind::BulletItem;
  uint8_t level = 0;
  uint32_t number = 0;
  bool operator==(const BlockMarker&) const = default;
};

// A quotation bar or code background over [start, end] in y.
struct BlockRange {
  BlockKind kind = BlockKind::Quote;
  float start = 0;
  float end = 0;
  bool operator==(const BlockRange&) const = default;
};

struct RichBlocks {
  std::vector<BlockMarker> markers;
  std::vector<BlockRange> ranges;  // in paint order
};

struct RichBlockInput {
  std::span<const LineBox> lines;
  std::span<const BlockStyle> blocks;       // one per paragraph
  std::span<const uint32_t> continuations;  // sorted paragraph indices
  float font_size = 16;
  float line_height = 0;  // 0 or less: 1.25 x font size
  float origin_y = 0;
  float scale = 1;          // device scale s
  float element_scale = 1;  // z
};

// Walks the line boxes: markers on each paragraph's first line with the
// numbering per level, quotation and code ranges merged across paragraphs.
RichBlocks walk_rich_text_blocks(const RichBlockInput& input);

// The indent of a marker at a level, device pixels.
float marker_indent(uint8_t level, float font_size, float scale);

// A bullet's square (left, top, diameter) for a marker.
struct BulletBox {
  float left = 0, top = 0, diameter = 0;
  bool operator==(const BulletBox&) const = default;
};
BulletBox bullet_box(const BlockMarker& marker, float origin_x, float font_size, float scale,
                     float element_scale);

// The counter text of a numbered marker.
std::string marker_number_text(uint32_t number);

// The block colours of a rich text, with the built-in defaults.
struct BlockColors {
  std::optional<SpanColor> marker;  // none: the text colour at alpha 0.68
  SpanColor code_background{0.1086f, 0.1265f, 0.1589f, 0.12f};
  SpanColor quote_bar{0.1633f, 0.2224f, 0.3152f, 0.45f};
};

// The block colours a text's colour set gives; markers keep the text colour.
BlockColors block_colors(const TextColors& colors);

// What the content painter hands over for one text element.
struct RichTextBlocksPaint {
  std::vector<Instance>& display_list;
  TextContext& context;
  ImageAtlas* images;  // none: inline pictures are not drawn
  std::vector<GlyphQuad>& quads;
  // The element's text style (font size, explicit line height, the style
  // marker numbers are shaped in), its blocks and their colours.
  const TextStyle& style;
  std::span<const BlockStyle> blocks{};       // one per paragraph
  std::span<const uint32_t> continuations{};  // sorted paragraph indices
  BlockColors colors{};
  TextRef text{};  // the shaped text
  float origin_x = 0, origin_y = 0;
  float content_left = 0, content_right = 0;
  float scale = 1;          // device scale s
  float element_scale = 1;  // z, the element's motion scale
  float glyph_scale = 1;    // the scale its glyphs were shaped at
  bool markers_at_origin = false;
  float subpixel_x = 0, subpixel_y = 0;  // removed from the origin by the caller
  SpanColor text_color{};
  float opacity = 1;
  bool srgb_blend = false;
  Vec4 clip = kUnboundedClip;
  ClipFade fade{};
};

// Appends the code backgrounds, quotation bars and list markers of the
// text's blocks, to be drawn under its glyphs.
void paint_rich_text_blocks(const RichTextBlocksPaint& paint);

}  // namespace tarn
