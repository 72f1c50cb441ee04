#include "tarn/runtime/paint/keep/keep.h"

#include <cstddef>
#include <cstring>
#include <span>

#include "base/fatal.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/paint/keep/check_key.h"
#include "tarn/runtime/paint/keep/decide_parts.h"
#include "tarn/runtime/paint/keep/in_place.h"
#include "tarn/runtime/paint/keep/node_keys.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/display_list.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

namespace {

// What an entry holds of its node itself.
struct KeepNodeKey {
  std::uint64_t node_id = 0;
  std::uint32_t revision = 0;
  std::int32_t parent_offset = 0;  // node index minus parent index, 0 for a root
  std::uint8_t declared = 0;
};

std::uint8_t declared_text(const RetainedNode& node) {
  return node.text ? kKeepText : std::uint8_t{0};
}

KeepNodeKey node_key(const RetainedNode& node, std::uint32_t index) {
  return {.node_id = node.node_id,
          .revision = node.revision,
          .parent_offset = parent_offset(node, index),
          .declared = declared_text(node)};
}

// The ranges of the entry a node's visit opens: each starts, and ends, at
// its list's size as the visit begins. Inlined, as the next two, into the
// steps that open entries, once a node.
[[gnu::always_inline]] inline void start_ranges(const PaintCx& px, std::uint64_t draw_items,
                                                KeepEntry& e) {
  const DisplayList& list = px.paint.display_list;
  const auto at = [](std::size_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    return KeepRange{u, u};
  };
  e.instances = at(list.instances.size());
  const InputRegions& regions = px.paint.regions;
  e.pointer_regions = at(regions.pointer_regions.size());
  e.wheel_regions = at(regions.wheel_regions.size());
  e.window_regions = at(regions.window_regions.size());
  e.tooltip_regions = at(regions.tooltip_regions.size());
  e.help_regions = at(regions.help_regions.size());
  e.drawn = at(list.drawn.size());
  e.glyph_pages = at(list.glyph_pages.size());
  e.draw_items = at(draw_items);
}

// The ranges of `from`, each list's, written to `e`, the drawn one's for
// the caller to write again. With the answers `answer_entry` writes, they
// make every field of an entry; one that grows must be named here or
// there. The ranges lie side by side and are copied as one block: copied
// one by one, they cost a run's every entry a few dozen moves.
static_assert(sizeof(KeepEntry) == 120, "take_ranges and answer_entry write every field");
static_assert(offsetof(KeepEntry, draw_items) ==
              offsetof(KeepEntry, instances) + 8 * sizeof(KeepRange));
[[gnu::always_inline]] inline void take_ranges(const KeepEntry& from, KeepEntry& e) {
  constexpr std::size_t kRangeBytes = 9 * sizeof(KeepRange);
  std::memcpy(reinterpret_cast<char*>(&e) + offsetof(KeepEntry, instances),
              reinterpret_cast<const char*>(&from) + offsetof(KeepEntry, instances), kRangeBytes);
}

// The node's own answers in the entry its visit opens, `key` its own and
// `prev` its last entry: its id, hashes, fit and place in the tree.
[[gnu::always_inline]] inline void answer_entry(const PaintCx& px, const KeepFrame& frame,
                                                std::uint32_t index, const KeepNodeKey& key,
                                                const KeepEntry* prev,
                                                std::span<const NodeTextRange> selection,
                                                KeepEntry& e) {
  e.node_id = key.node_id;
  e.paint_hash = 0;
  // The decision found the node keepable wherever it found it fit.
  const bool keepable = (!frame.hashes_from_last && frame.own_fit[index] != 0) ||
                        keepable_at(px, index, key.revision, prev);
  e.keepable = keepable ? 1 : 0;
  if (frame.hashes_from_last) {
    e.row_hash = prev->row_hash;
    e.scene_hash = prev->scene_hash;
    e.fit = keepable && node_fit(px, index, selection) ? 1 : 0;
  } else {
    e.row_hash = frame.row_hashes[index];
    e.scene_hash = frame.scene_hashes[index];
    e.fit = frame.own_fit[index];
    // A calm pass settles no scale: the node's own fit is its fit.
    if (frame.walk_decision) {
      KeepCounters& counters = px.paint.pass.keep.counters;
      ++(e.fit != 0 ? counters.fresh : counters.unfit);
    }
  }
  e.generation = key.revision;
  e.declared = key.declared;
  e.parent_offset = key.parent_offset;
  e.subtree_end = index < frame.subtree_end.size() ? frame.subtree_end[index] : 0;
  e.placed_by_edges = 0;
}

// The node's last entry: while rows stay in place, the one its rows held
// as its visit began, which the visit keeps.
[[gnu::always_inline]] inline const KeepEntry* last_entry(const PaintCx& px, const KeepFrame& frame,
                                                          std::uint32_t index) {
  const std::uint32_t p = frame.previous.empty() ? kNoKeepEntry : frame.previous[index];
  if (p == kNoKeepEntry) return nullptr;
  return frame.rows_in_place ? &frame.visited.entry : &px.paint.last_display_list.keep[p];
}

}  // namespace

void keep_record_entry(const PaintCx& px, KeepFrame& frame, std::uint32_t index,
                       std::uint64_t draw_items, std::span<const NodeTextRange> selection) {
  if (!px.paint.pass.keep.recording) return;
  KeepEntry& e = px.paint.display_list.keep[index];
  const KeepEntry* prev = last_entry(px, frame, index);
  start_ranges(px, draw_items, e);
  const RetainedNode& node = px.tree.nodes[index];
  decide_in_walk(px, frame, index);
  KeepNodeKey key = node_key(node, index);
  if (node.anchor() != nullptr) key.declared |= kKeepAnchored;
  answer_entry(px, frame, index, key, prev, selection, e);
  frame.open.push_back(index);
}

std::uint8_t keep_note_far_node(const PaintCx& px, KeepFrame& frame, std::uint32_t index) {
  decide_in_walk(px, frame, index);
  return declared_text(px.tree.nodes[index]);
}

void keep_record_far_entries(const PaintCx& px, KeepFrame& frame, KeepRange nodes,
                             std::span<const std::uint8_t> declared,
                             std::span<const FarRunTop> tops, std::uint64_t draw_items,
                             std::span<const NodeTextRange> selection) {
  if (!px.paint.pass.keep.recording) return;
  if (declared.size() != nodes.size()) base::fatal("paint keep: a far run's keys do not match it");
  // The ids, revisions and parents from the order pass's dense keys where
  // it noted this tree's: the nodes' own lines are long out of the cache.
  const std::span<const NodeCheckKey> noted = keep_noted_check_keys(px, frame);
  const auto key_of = [&](std::uint32_t d) {
    const NodeCheckKey k = noted.empty() ? node_check_key(px.tree.nodes[d], d) : noted[d];
    return KeepNodeKey{.node_id = k.node_id,
                       .revision = k.revision,
                       .parent_offset = k.parent_offset,
                       .declared = declared[d - nodes.start]};
  };
  DisplayList& list = px.paint.display_list;
  NodeRows<KeepEntry>& entries = list.keep;
  KeepEntry at_sizes;
  start_ranges(px, draw_items, at_sizes);
  const std::uint32_t first_drawn = at_sizes.drawn.start - nodes.size();
  const FarRunTop* top = tops.data();
  const FarRunTop* const tops_end = top + tops.size();
  // The run's nodes whose subtree is open, innermost last: a subtree that
  // ends inside the run closes as the walk reaches its end, its fit handed
  // to its parent while both entries are still in the cache.
  std::vector<std::uint32_t> open;
  const auto close_before = [&](std::uint32_t end) {
    while (!open.empty() && frame.subtree_end[open.back()] <= end) {
      const KeepEntry& e = entries[open.back()];
      entries[open.back() - static_cast<std::uint32_t>(e.parent_offset)].fit &= e.fit;
      open.pop_back();
    }
  };
  for (std::uint32_t d = nodes.start; d < nodes.end; ++d) {
    close_before(d);
    KeepEntry& e = entries[d];
    // Rows in place: the entry holds last pass's, kept as a visit keeps it.
    if (frame.rows_in_place) frame.visited.entry = e;
    const KeepEntry* prev = last_entry(px, frame, d);
    // Written field by field: a copy of the whole entry first would write
    // most of them twice.
    take_ranges(at_sizes, e);
    answer_entry(px, frame, d, key_of(d), prev, selection, e);
    // Each node drew one row of the drawn list, in index order, and nothing
    // else: its subtree's part of the list is its own rows and its
    // descendants'. One whose subtree reaches the run's end stays open, as
    // do the nodes on the way to it, outermost first, for the walk to close.
    const std::uint32_t drawn = first_drawn + (d - nodes.start);
    const std::uint32_t subtree_end = frame.subtree_end[d];
    if (subtree_end == nodes.end) {
      e.drawn = {drawn, drawn};
      frame.open.push_back(d);
    } else {
      e.drawn = {drawn, first_drawn + (subtree_end - nodes.start)};
      // Most nodes are leaves, whose own fit is their subtree's.
      if (subtree_end == d + 1) {
        entries[d - static_cast<std::uint32_t>(e.parent_offset)].fit &= e.fit;
      } else {
        open.push_back(d);
      }
    }
    // As the visit does, the hash is taken while the node alone is fit.
    if (top != tops_end && top->index == d) {
      if (e.fit != 0) e.paint_hash = top->paint_hash;
      e.placed_by_edges = top->placed_by_edges ? 1 : 0;
      ++top;
    }
  }
  // Every node of a run has a parent, which its entry names.
  close_before(~std::uint32_t{0});
}

}  // namespace tarn
