#include "tarn/runtime/paint/keep/decide_parts.h"

#include <cstddef>
#include <cstdio>

#include "tarn/env_settings.h"
#include "tarn/runtime/paint/build/layers.h"
#include "tarn/runtime/paint/keep/keep.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/display_list.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

namespace {

// A scope closed inside a recorded subtree may dissolve: its composite
// leaves the list, and the ranges of the open entries after it shrink.
void close_scopes_inside(const PaintCx& px, KeepFrame& frame, std::vector<LayerScope>& layers,
                         std::uint32_t k, PendingCacheLayer* cache) {
  DisplayList& list = px.paint.display_list;
  NodeRows<KeepEntry>& entries = list.keep;
  while (!layers.empty() && layers.back().owner >= k) {
    const std::size_t opening = layers.back().opening;
    const std::size_t before = list.instances.size();
    close_layer_scope(list, layers, cache);
    const std::size_t after = list.instances.size();
    if (after < before) {
      for (std::uint32_t open : frame.open) {
        KeepRange& r = entries[open].instances;
        if (r.start > opening) --r.start;
        if (r.end > opening) --r.end;
      }
    }
    if (after != before + 1) entries[k].fit = 0;
  }
}

void close_one_subtree(const PaintCx& px, KeepFrame& frame, std::vector<LayerScope>& layers,
                       std::uint64_t draw_items, PendingCacheLayer* cache) {
  const std::uint32_t k = frame.open.back();
  close_scopes_inside(px, frame, layers, k, cache);
  frame.open.pop_back();
  DisplayList& list = px.paint.display_list;
  KeepEntry& e = list.keep[k];
  e.instances.end = static_cast<std::uint32_t>(list.instances.size());
  const InputRegions& regions = px.paint.regions;
  e.pointer_regions.end = static_cast<std::uint32_t>(regions.pointer_regions.size());
  e.wheel_regions.end = static_cast<std::uint32_t>(regions.wheel_regions.size());
  e.window_regions.end = static_cast<std::uint32_t>(regions.window_regions.size());
  e.tooltip_regions.end = static_cast<std::uint32_t>(regions.tooltip_regions.size());
  e.help_regions.end = static_cast<std::uint32_t>(regions.help_regions.size());
  e.drawn.end = static_cast<std::uint32_t>(list.drawn.size());
  e.glyph_pages.end = static_cast<std::uint32_t>(list.glyph_pages.size());
  e.draw_items.end = static_cast<std::uint32_t>(draw_items);
  if (const std::optional<std::uint32_t> parent = px.tree.nodes[k].parent)
    list.keep[*parent].fit &= e.fit;
}

// The walk leaves the tree as the keep decision found it, so the subtree
// ends found then still hold. Entries taken whole from the last pass hold
// them already: every node was kept, so each sits at its last index under
// its last parent, and the tree has the last pass's shape.
void set_subtree_ends(const PaintCx& px, KeepFrame& frame) {
  if (frame.took_whole) return;
  NodeRows<KeepEntry>& entries = px.paint.display_list.keep;
  // Rows kept in place: a kept entry sits at its last index among nodes
  // that all do, under the same parents, so the end it holds still holds.
  if (frame.rows_in_place) {
    for (const auto& [i, at] : frame.visited_nodes)
      entries[i].subtree_end = frame.subtree_end[i];
    return;
  }
  // A pass that copied nothing wrote every entry with its end in place.
  const bool sized = frame.subtree_end.size() == entries.size();
  if (sized && px.paint.pass.keep.kept_nodes == 0) return;
  if (!sized) find_subtree_ends(px, frame);
  for (std::size_t i = 0; i < entries.size(); ++i)
    entries[i].subtree_end = frame.subtree_end[i];
}

void write_summary(const PaintCx& px) {
  KeepState& keep = px.paint.pass.keep;
  const KeepCounters& c = keep.counters;
  std::fprintf(stderr,
               "tarn: paint keep: %llu of %zu nodes copied (on: %s; unfit %llu, new %llu, moved "
               "%llu, rebuilt %llu, rows %llu, as they were %llu)\n",
               static_cast<unsigned long long>(keep.kept_nodes), px.tree.nodes.size(),
               yes_no(keep.reuse_allowed), static_cast<unsigned long long>(c.unfit),
               static_cast<unsigned long long>(c.fresh), static_cast<unsigned long long>(c.moved),
               static_cast<unsigned long long>(c.rebuilt), static_cast<unsigned long long>(c.rows),
               static_cast<unsigned long long>(c.same));
  keep.counters = {};
}

}  // namespace

void keep_save_rows(const PaintCx& px, KeepFrame& frame, std::uint32_t index) {
  if (!frame.rows_in_place) return;
  const DisplayList& list = px.paint.display_list;
  KeepRows& rows = frame.visited;
  rows.record = list.records[index];
  rows.painted_bounds = list.painted_bounds[index];
  rows.paint_scale = list.paint_scales[index];
  rows.in_view = list.in_view[index];
  rows.entry = list.keep[index];
  frame.visited_nodes.emplace_back(index, static_cast<std::uint32_t>(list.drawn.size()));
}

void keep_note_far_rows(KeepFrame& frame, KeepRange nodes, std::uint32_t drawn) {
  if (!frame.rows_in_place) return;
  for (std::uint32_t d = nodes.start; d < nodes.end; ++d)
    frame.visited_nodes.emplace_back(d, drawn + (d - nodes.start));
}

void keep_close_subtrees(const PaintCx& px, KeepFrame& frame, std::vector<LayerScope>& layers,
                         std::optional<std::uint32_t> next_parent, std::uint64_t draw_items,
                         PendingCacheLayer* cache) {
  if (!px.paint.pass.keep.recording) return;
  while (!frame.open.empty() && (!next_parent || *next_parent < frame.open.back()))
    close_one_subtree(px, frame, layers, draw_items, cache);
}

void finish_keep(const PaintCx& px, KeepFrame& frame, std::vector<LayerScope>& layers,
                 std::uint64_t draw_items, PendingCacheLayer* cache) {
  keep_close_subtrees(px, frame, layers, std::nullopt, draw_items, cache);
  KeepState& keep = px.paint.pass.keep;
  if (keep.recording) {
    set_subtree_ends(px, frame);
  } else {
    px.paint.display_list.keep.clear();
  }
  if (keep.recording && env::paint_keep_log()) write_summary(px);
}

}  // namespace tarn
