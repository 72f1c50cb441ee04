#pragma once

#include <cstdint>
#include <span>

#include "tarn/runtime/paint/content/content_cx.h"

namespace tarn {

struct PaintCx;

// Appends the content records of one node to the runtime's display list,
// after its decoration: its text grid, vector shape, picture and icon, or
// its text with what belongs to byte ranges of it (links, selection, marks)
// and, in an edit field, the hint, selection, composition and caret.
// `draw_items` counts every text draw item turned into a record. An index
// past the node list stops the program.
void paint_content(const PaintCx& px, std::uint32_t node, const ContentPaintCx& cx,
                   std::span<const NodeTextRange> selection, std::span<const NodeTextRange> marks,
                   std::uint64_t& draw_items);

}  // namespace tarn
