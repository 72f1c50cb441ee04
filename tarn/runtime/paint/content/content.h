#pragma once

#include <cstdint>
#include <span>

#include "tarn/runtime/paint/content/content_cx.h"

namespace tarn {

struct PaintCx;
struct RetainedNode;

// Appends the content records of one node to the runtime's display list,
// after its decoration: its text grid, vector shape, picture and icon, or
// its text with what belongs to byte ranges of it (links, selection, marks)
// and, in an edit field, the hint, selection, composition and caret.
// `draw_items` counts every text draw item turned into a record. An index
// past the node list stops the program.
void paint_content(const PaintCx& px, std::uint32_t node, const ContentPaintCx& cx,
                   std::span<const NodeTextRange> selection, std::span<const NodeTextRange> marks,
                   std::uint64_t& draw_items);

// Whether `paint_content` can draw anything for the node: it has a text,
// or its visual record a text grid, vector shape, picture or icon. The
// walk builds no content context for most nodes, which have none.
[[nodiscard]] bool node_has_content(const RetainedNode& node);

// Whether `paint_content` draws nothing for a node at `cx` and writes
// nothing but the raster mark: it has no text, a text drawn by glyphs alone
// none of whose lines the band reaches, or a visual record whose only
// content is an icon that draws nothing there. False for any other visual
// record. Of `cx` it reads where the text is placed (box, scale, snap,
// motion and raster), the band and the clip, never the content box, the
// radii, the clip's fades or the icon's size.
[[nodiscard]] bool content_draws_nothing(const PaintCx& px, std::uint32_t node,
                                         const ContentPaintCx& cx);

// What content paint marks on the frame for every node it is asked to
// paint, content or none: a quantised raster scale asks the frame step to
// settle the raster afterwards.
void note_content_raster(const PaintCx& px, RasterMode mode);

}  // namespace tarn
