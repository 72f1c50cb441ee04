#pragma once

#include <cstdint>
#include <optional>

#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

// A visual record whose visit out of view writes nothing its placement
// does not: the record clips, fades, cuts, groups, caches and turns
// nothing, casts no shadow and holds no picture, shape, grid or video.
// Its decorations draw only in view, and its icon the content test judges.
[[nodiscard]] bool far_plain_visual(const ElVisual& v);

// Whether the node's own records let its visit out of view draw nothing
// over the others and write nothing beyond its placement: a far-plain
// visual record or none, not on top and no text-input target.
[[nodiscard]] std::uint8_t far_plain_of(const RetainedNode& node);

// A node whose paint is its box alone: nothing the builder emits apart.
[[nodiscard]] bool is_plain_node(const RetainedNode& node);

// The line height of the node's text, in points, when its own records draw
// its glyphs alone (`text_draws_glyphs_alone`); none for any other node.
[[nodiscard]] std::optional<float> glyph_line_height_of(const RetainedNode& node);

// Whether the node's decorations draw something at the strengths of its
// hover and press presences: a hover or press fill, or a press wash.
[[nodiscard]] bool draws_at_presences(const RetainedNode& node);

// Whether the node's own records ask its placement for none of an anchor,
// a stick, an opacity pair, a hover group, a press wash or a shadow.
[[nodiscard]] bool placed_plain_of(const RetainedNode& node);

// Whether the node's text record holds no extras and is not secure: its
// text then binds no live value, shows no secret and reveals no words.
[[nodiscard]] bool holds_bare_text(const RetainedNode& node);

// Writes what the node's own records answer of its paint beside the
// record pointers, so that the passes over every node of a tree ask the
// node rather than its records. Asked once the records are final.
void mark_plain_records(RetainedNode& node);

}  // namespace tarn
