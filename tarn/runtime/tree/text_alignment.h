#pragma once

// Where a text's lines start across its box. Paint, the caret, pointer
// hits and text rectangles all place a text by this one rule.

#include "tarn/el/records.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

// Where a block `width` wide, running right to left when `rtl`, starts
// between `left` and `right` by `align`; a block wider than the room
// starts from its start edge.
[[nodiscard]] float align_block(TextAlign align, bool rtl, float width, float left, float right);

// The x at which the node's laid-out text starts between the padded edges
// `left` and `right` (device pixels) when drawn at `zoom`. A wrapping text's
// layout aligns each line inside the box itself, so it starts at `left`.
// Any other text is placed as a block by its alignment, start and end
// following the layout's base direction. A text wider than its box starts
// from its start edge, so that a single-line field scrolls it from there
// and its first characters are never pushed out of view.
[[nodiscard]] float aligned_text_start(const RetainedNode& node, float left, float right,
                                       float zoom);

}  // namespace tarn
