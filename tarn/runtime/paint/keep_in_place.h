#pragma once

#include <cstdint>
#include <span>

namespace tarn {

struct KeepFrame;
struct NodeTextRange;
struct PaintCx;
struct PaintRecord;

// Whether the pass may copy a kept node's subtree without visiting it,
// from its parent's record alone: rows stay in place, and nothing a node's
// placement reads besides its parent's record, its own node and its scene
// entry is in use (no loop, reveal, settling scale, sticky node, growing
// row, flight, paint order, selection, held value, kept layer or cache
// layer), nor does the scene report every node changed.
[[nodiscard]] bool keep_copies_unvisited(const PaintCx& px, const KeepFrame& frame,
                                         std::span<const NodeTextRange> selection);

// Whether a kept node's subtree, its rows in place and last pass's entry
// fit to be copied, may be copied as it stands.
[[nodiscard]] bool keep_unvisited_ready(const PaintCx& px, const KeepFrame& frame,
                                        std::uint32_t index);

// Whether the sibling at `next`, after the one at `last`, begins its parts
// of last pass's lists where the one at `last` ends them, so that both are
// copied with one append.
[[nodiscard]] bool keep_unvisited_joins(const PaintCx& px, std::uint32_t last, std::uint32_t next);

// Copies the subtrees of the siblings from `first` to `last`, whose parts
// of last pass's lists join, from those lists, their rows left in place;
// gives the number of nodes copied.
std::uint32_t keep_copy_unvisited(const PaintCx& px, KeepFrame& frame, std::uint32_t first,
                                  std::uint32_t last, std::uint64_t& draw_items);

// Field by field, bit for bit.
[[nodiscard]] bool paint_records_equal(const PaintRecord& a, const PaintRecord& b);

}  // namespace tarn
