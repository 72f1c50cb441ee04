#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/fx_hash.h"
#include "tarn/runtime/paint/records/keep_frame.h"
#include "tarn/runtime/paint/records/layer_scope.h"

namespace tarn {

struct GrowthPaint;
struct PaintCx;
struct RetainedNode;
struct ReuseRecord;
struct NodeTextRange;
class PendingCacheLayer;

// As a commit applies: the runs it carried over whole into `nodes`, which
// the next decision need not check node by node, and the texts of `nodes`
// laid out since the apply before, when the commit tells them
// (`CarriedRuns::laid_texts`).
void keep_note_carried(KeepFrame& frame, std::uint64_t commit, std::span<const RetainedNode> nodes,
                       std::span<const ReuseRecord> carried,
                       std::optional<std::span<const std::uint32_t>> laid_texts);

// As a commit applies: room for the check keys of the `n` nodes of its
// tree, which the caller fills whole, or none when the next decision will
// not check them, its last tables being of another size. A first
// decision, with no tables yet, reads the tree's subtree ends from them.
[[nodiscard]] std::span<NodeCheckKey> keep_check_key_room(KeepFrame& frame, std::uint64_t commit,
                                                          std::size_t n);

// The check keys noted of the pass's tree, by node index; none when the
// order pass noted none of it.
[[nodiscard]] std::span<const NodeCheckKey> keep_noted_check_keys(const PaintCx& px,
                                                                  const KeepFrame& frame);

// Whether keep is on this frame, with its frame key, and which subtrees
// may be copied from last frame's lists. A pass after one that kept the
// whole tree takes that decision as it was while nothing it read changed.
void decide_keep(const PaintCx& px, KeepFrame& frame, std::span<const NodeTextRange> selection);

// Before a node's visit writes its rows: while rows stay in place, keeps
// last pass's, which the keep steps of the visit read.
void keep_save_rows(const PaintCx& px, KeepFrame& frame, std::uint32_t index);

// Before the rows of a run of nodes passed over far out of view are
// written, in index order from the drawn list's length `drawn` on: while
// rows stay in place, notes them as rewritten. No keep step reads their
// last rows but their entries, which `keep_record_far_entries` keeps.
void keep_note_far_rows(KeepFrame& frame, KeepRange nodes, std::uint32_t drawn);

// Closes every recorded subtree the next visited node lies outside of
// (`next_parent` its parent, none for a root or the end of the walk),
// closing the layer scopes opened inside it first.
void keep_close_subtrees(const PaintCx& px, KeepFrame& frame, std::vector<LayerScope>& layers,
                         std::optional<std::uint32_t> next_parent, std::uint64_t draw_items,
                         PendingCacheLayer* cache = nullptr);

// Starts the node's entry as its visit begins; a node the selection
// reaches is recorded unfit, since its output carries the highlight.
void keep_record_entry(const PaintCx& px, KeepFrame& frame, std::uint32_t index,
                       std::uint64_t draw_items, std::span<const NodeTextRange> selection);

// What the visit of a node the walk passed over would have answered in
// its entry for the next pass to copy its subtree: the hash of its paint
// record as the visit tested it for a copy, and whether it placed the node
// from its edges alone.
struct FarRunTop {
  std::uint32_t index = 0;
  std::uint64_t paint_hash = 0;
  bool placed_by_edges = false;
};

// The declared bits of a node the walk passes over, as its entry holds
// them, noted as it settles the node; a decision left to the walk decides
// the node then. They are the text's alone: the walk passes over no
// anchored node, whose placement looks its anchor up, and a visited node's
// entry adds its anchor.
[[nodiscard]] std::uint8_t keep_note_far_node(const PaintCx& px, KeepFrame& frame,
                                              std::uint32_t index);

// The entries of the `nodes` the walk passed over, whole subtrees, each
// of which pushed its one row of the drawn list, in index order, and drew
// nothing else: each as its visit would have opened it and the visits
// after it closed it, the nodes on the way to the last one left open.
// `declared` holds the nodes' declared bits, in index order. The nodes of
// `tops`, in index order, answer as their visits would; the others as the
// visit of a node that copies nothing.
void keep_record_far_entries(const PaintCx& px, KeepFrame& frame, KeepRange nodes,
                             std::span<const std::uint8_t> declared,
                             std::span<const FarRunTop> tops, std::uint64_t draw_items,
                             std::span<const NodeTextRange> selection);

// Whether the node's visit may copy its subtree from last frame's lists.
[[nodiscard]] bool keep_may_copy(const PaintCx& px, const KeepFrame& frame, std::uint32_t index);

// Once the node's paint record is final: copies its subtree from last
// frame's lists when nothing of it changed; gives the number of nodes
// copied (0 when the node paints).
[[nodiscard]] std::uint32_t keep_copy_subtree(const PaintCx& px, KeepFrame& frame,
                                              std::uint32_t index, const PaintRecord& record,
                                              std::uint64_t& draw_items);

// After the walk: the last subtrees close, the entries get their subtree
// ends, and the summary line is written when the keep log is on.
void finish_keep(const PaintCx& px, KeepFrame& frame, std::vector<LayerScope>& layers,
                 std::uint64_t draw_items, PendingCacheLayer* cache = nullptr);

[[nodiscard]] std::uint64_t paint_record_hash(const PaintRecord& record);
// What every node's paint depends on; keys of two frames are compared.
[[nodiscard]] std::uint64_t keep_frame_key(const PaintCx& px);
// The inputs of a node's paint its paint record does not carry that the
// motion scene answers: its frame record, where it comes to rest, and its
// live colours and shadows.
[[nodiscard]] std::uint64_t keep_node_scene_hash(const PaintCx& px, std::uint32_t index);

// The keep fingerprint of a node's computed paint parameters: every field
// in a fixed order, an optional group as 1 and its fields, or as 0.
class PaintSignature {
 public:
  PaintSignature& add(std::uint64_t word) {
    hash_ = base::fx_add(hash_, word);
    return *this;
  }
  PaintSignature& add(float value) {
    return add(std::uint64_t{std::bit_cast<std::uint32_t>(value)});
  }
  PaintSignature& add(std::span<const float> values);
  // Marks an optional group; its fields follow only when present.
  PaintSignature& group(bool present) { return add(std::uint64_t{present ? 1u : 0u}); }
  [[nodiscard]] std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0;
};

[[nodiscard]] std::uint64_t paint_keep_key(const PaintCx& px, std::uint32_t index);
[[nodiscard]] std::uint64_t paint_signature(const PaintSignature& fields);
// `listed_a` and `listed_b` are the builder's per-frame lists of nodes it
// paints apart; a listed node is never kept.
[[nodiscard]] bool paint_keep_eligible(const PaintCx& px, std::uint32_t index,
                                       std::span<const std::uint32_t> listed_a,
                                       std::span<const std::uint32_t> listed_b);

}  // namespace tarn
