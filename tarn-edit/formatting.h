#pragma once

// The formatting commands of a rich buffer at its selection: inline styles
// over a range or for the next typed text at a caret, block styles of the
// selected paragraphs, list levels; and what the selection's paragraphs
// are.

#include <cstdint>

#include "tarn-edit/marks.h"

namespace tarn {

struct EditBuffer;

// Adds the style over the selection unless one span of it covers the
// selection already, which it then removes; at a caret, switches it for
// the next typed text. A link with an empty target matches every link.
void toggle_style(EditBuffer& b, const StyleMark& kind);
void add_style(EditBuffer& b, const StyleMark& kind);
// Only the kind's tag counts: a link goes whatever its target.
void remove_style(EditBuffer& b, StyleKind kind);

// Gives every paragraph of the selection the block (list levels at most 3).
void set_block(EditBuffer& b, BlockKind kind, std::uint8_t level);
// Lowers the level of the selection's list paragraphs; false when none.
bool outdent(EditBuffer& b);
// Raises it, to at most 3; false when the selection holds no list.
bool indent_list(EditBuffer& b);

// Whether a paragraph of the selection is a bullet or numbered item.
[[nodiscard]] bool selection_has_list(const EditBuffer& b);
// The block of the selection start's paragraph.
[[nodiscard]] BlockStyle block_at_selection(const EditBuffer& b);

}  // namespace tarn
