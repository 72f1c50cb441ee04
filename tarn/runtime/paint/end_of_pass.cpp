#include "tarn/runtime/paint/end_of_pass.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "tarn/runtime/paint/build/layers.h"
#include "tarn/runtime/paint/keep/keep.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/display_list.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/walk/walk.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

namespace {

void drain_layer_stack(const PaintCx& px, PaintPass& pass) {
  close_all_scopes(px.paint.display_list, pass.layers, &pass.cache);
  px.paint.pass.layer_stack = std::move(pass.layers);
  px.paint.pass.painted = true;
}

// What input and scrolling read of a drawn node: its opacity and its
// bounds in logical units.
PaintedRecord drawn_record(const DisplayList& list, std::uint32_t i, float opacity) {
  const Vec4& b = list.painted_bounds[i];
  return {opacity, Rect{b.x, b.y, b.z, b.w}};
}

PaintedRecord drawn_record(const DisplayList& list, std::uint32_t i) {
  return drawn_record(list, i, list.records[i].opacity[0]);
}

// The drawn nodes at [from, to) of the drawn list, from their records.
void store_drawn(const PaintCx& px, std::size_t from, std::size_t to) {
  const DisplayList& list = px.paint.display_list;
  for (std::size_t at = from; at < to; ++at)
    px.paint.painted[list.drawn[at]] = drawn_record(list, list.drawn[at]);
}

// Input and scrolling read what was drawn of each node, in drawing order;
// a node not drawn has opacity 0. The runs of nodes the walk passed over
// noted their opacities as they settled.
void store_painted(const PaintCx& px, const PaintPass& pass) {
  const DisplayList& list = px.paint.display_list;
  std::vector<PaintedRecord>& painted = px.paint.painted;
  painted.assign(px.tree.nodes.size(), PaintedRecord{0.0f, Rect{}});
  std::size_t at = 0;
  const float* opacity = pass.far.opacity.data();
  for (const KeepRange& run : pass.far.drawn) {
    store_drawn(px, at, run.start);
    for (at = run.start; at < run.end; ++at)
      painted[list.drawn[at]] = drawn_record(list, list.drawn[at], *opacity++);
  }
  store_drawn(px, at, list.drawn.size());
  px.paint.scales = list.paint_scales;
  px.paint.pass.painted_nodes = px.tree.nodes.size();
}

// Rows kept in place left every node the walk did not visit with last
// pass's rows and at its place in the drawn list, so what the last pass
// stored of it holds; a visited node is drawn exactly when the drawn list
// holds it where its visit began, as its visit draws it before any other.
void store_visited_painted(const PaintCx& px, const KeepFrame& frame) {
  const DisplayList& list = px.paint.display_list;
  for (const auto& [i, at] : frame.visited_nodes) {
    const bool drawn = at < list.drawn.size() && list.drawn[at] == i;
    px.paint.painted[i] = drawn ? drawn_record(list, i) : PaintedRecord{0.0f, Rect{}};
    px.paint.scales[i] = list.paint_scales[i];
  }
}

}  // namespace

void finish_paint_pass(const PaintCx& px, PaintPass& pass) {
  finish_keep(px, pass.keep, pass.layers, pass.draw_items, &pass.cache);
  drain_layer_stack(px, pass);
  // A pass that took the last pass's lists whole drew what that pass drew,
  // over the same nodes; one that kept rows in place differs from it only
  // in the nodes it visited.
  const std::size_t n = px.tree.nodes.size();
  const bool last_stored = px.paint.painted.size() == n && px.paint.scales.size() == n &&
                           px.paint.pass.painted_nodes == n;
  PaintedChanges& changes = px.paint.painted_changes;
  ++changes.pass;
  changes.all = false;
  changes.rewritten.clear();
  if (last_stored && pass.keep.rows_in_place) {
    store_visited_painted(px, pass.keep);
    for (const auto& [i, at] : pass.keep.visited_nodes)
      changes.rewritten.push_back(i);
    // A walk in index order noted them in order, runs passed over too.
    if (!std::ranges::is_sorted(changes.rewritten)) std::ranges::sort(changes.rewritten);
  } else if (!last_stored || !pass.keep.took_whole) {
    store_painted(px, pass);
    changes.all = true;
  }
  px.paint.pass.draw_items = pass.draw_items;
  pass.far.clear();
  px.paint.pass.far_runs = std::move(pass.far);
}

void cover_owner_tags(PaintState& paint) {
  DisplayList& list = paint.display_list;
  if (paint.pass.owner_tags) list.spring_ids.resize(list.instances.size(), 0);
}

}  // namespace tarn
