#pragma once

#include <cstdint>
#include <span>

namespace tarn {

struct FrameRecord;
struct KeepFrame;
struct NodeTextRange;
struct PaintCx;
struct PaintRecord;
struct RetainedNode;

// Whether the pass may copy a kept node's subtree without visiting it,
// from its parent's record alone: rows stay in place, and nothing a node's
// placement reads besides its parent's record, its own node and its scene
// entry is in use (no loop, reveal, settling scale, sticky node, growing
// row, flight, paint order, selection, held value, kept layer or cache
// layer, nor a text drawn scaled lately), nor does the scene report every
// node changed; `cache_layers`: the pass analyses cache layers.
[[nodiscard]] bool keep_copies_unvisited(const PaintCx& px, const KeepFrame& frame,
                                         std::span<const NodeTextRange> selection,
                                         bool cache_layers);

// As the visit of the node at `index` stores its paint record: whether it
// placed the node from its edges alone, which the unvisited copies of
// later passes read from its entry while the node keeps its revision and
// its scene record.
void keep_note_placement(const PaintCx& px, std::uint32_t index, const FrameRecord& frame,
                         const PaintRecord& record);

// Whether a node with the scene record `frame`, stored as `record`, was
// placed from its edges alone: unscaled and in no snap blend, the snapper
// places it so.
[[nodiscard]] bool placed_by_edges(const RetainedNode& node, const FrameRecord& frame,
                                   const PaintRecord& record);

// Whether the kept node at `index`, under a parent that stored last
// pass's record, is copied without a visit: its rows in place and last
// pass's entry fit to be copied, it is neither flying nor entering or
// leaving, and nothing scales, turns or snaps its placement apart from its
// edges. `flying` holds the owners of this pass's flights, in order.
[[nodiscard]] bool keep_unvisited_copyable(const PaintCx& px, const KeepFrame& frame,
                                           std::uint32_t index,
                                           std::span<const std::uint64_t> flying);

// The last of the siblings from `first` (a node with a parent) on that are
// copied without a visit and whose parts of last pass's lists join end to
// end, each beginning where the one before it ends, so that they are
// copied with one append.
[[nodiscard]] std::uint32_t keep_unvisited_run_last(const PaintCx& px, const KeepFrame& frame,
                                                    std::uint32_t first,
                                                    std::span<const std::uint64_t> flying);

// Copies the subtrees of the siblings from `first` to `last`, whose parts
// of last pass's lists join, from those lists, their rows left in place,
// and notes the run for the next pass's walk; gives the number of nodes
// copied.
std::uint32_t keep_copy_unvisited(const PaintCx& px, KeepFrame& frame, std::uint32_t first,
                                  std::uint32_t last, std::uint64_t& draw_items);

// Field by field, bit for bit.
[[nodiscard]] bool paint_records_equal(const PaintRecord& a, const PaintRecord& b);

}  // namespace tarn
