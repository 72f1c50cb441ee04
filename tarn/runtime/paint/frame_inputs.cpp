/*
 * Gathers what a paint pass needs before the tree is walked, and keeps the text context's atlas
 * upkeep going between frames. read_frame_inputs joins the group flags, the selected text ranges
 * and the window size in device pixels. frame_text_upkeep runs apart from it: it folds the atlas
 * pages of the running flights into one mask, hands that to the text context and files the
 * returned delay among the sorted deadlines.
 */
#include "tarn/runtime/paint/frame_inputs.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "tarn-motion/scene/scene.h"
#include "tarn-text/context.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/placement.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/selection/selection_pieces.h"
#include "tarn/runtime/selection/selection_store.h"
#include "tarn/runtime/timers/timer_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

std::uint32_t flight_page_mask(std::span<const Instance> captured) {
  std::uint32_t mask = 0;
  for (const Instance& r : captured) {
    if (kind_of(r) != InstanceKind::Glyph) continue;
    // The upper bound is tested before the cast, so the cast sees 0 to 31 and the shift below
    // stays inside 32 bits: page 2 sets mask 4, page 40 sets bit 31.
    const float z = r.params.z;
    // Negative and NaN pages read as 0; anything past 31 as 31.
    const std::uint32_t page = z > 31.0f ? 31u : (z >= 0.0f ? static_cast<std::uint32_t>(z) : 0u);
    mask |= 1u << page;
  }
  return mask;
}

void insert_wake_deadline(std::vector<double>& deadlines, double at) {
  // The list must already be sorted by this same order. strong_order stays a total order even with
  // a NaN present, where a plain < would break the binary search.
  const auto place =
      std::lower_bound(deadlines.begin(), deadlines.end(), at,
                       [](double a, double b) { return std::strong_order(a, b) < 0; });
  if (place != deadlines.end() && *place == at) return;
  deadlines.insert(place, at);
}

void frame_text_upkeep(const PaintCx& px) {
  std::uint32_t pages = 0;
  for (const TextFlight& flight : px.paint.text_flights)
    pages |= flight_page_mask(flight.source_instances);
  const std::optional<std::chrono::nanoseconds> delay = px.text->frame_upkeep(pages);
  if (!delay) return;
  // The motion clock counts seconds, so the nanosecond delay is converted first: 250 ms becomes
  // clock + 0.25.
  insert_wake_deadline(px.timers.deadlines,
                       px.motion.clock + std::chrono::duration<double>(*delay).count());
}

namespace {

bool groups_children(const RetainedNode& node) {
  return node.visual && (*node.visual)->opacity_group != 0;
}

// The opacity a child draws with before its parents': its scene opacity,
// its state opacity and the sample of a loop that fades it.
std::optional<float> child_opacity(const PaintCx& px, const RetainedNode& node,
                                   float parent_hover) {
  const FrameRecord* frame = px.motion.scene.frame_record(node.node_id);
  // A child without a frame record, or one on its way out, has no opacity here and so cannot make
  // its parent a group.
  if (!frame || frame->phase == PresencePhase::Exiting) return std::nullopt;
  return frame->opacity * state_opacity_term(px, node, parent_hover) * loop_opacity(px, node);
}

}  // namespace

std::vector<std::uint8_t> opacity_groups(const PaintCx& px) {
  const std::vector<RetainedNode>& nodes = px.tree.nodes;
  if (!px.tree.summary.opacity_groups) return {};
  std::vector<std::uint8_t> groups(nodes.size(), 0);
  // Parents come before their children in the node list.
  std::vector<float> hover(nodes.size(), 0.0f);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const std::optional<std::uint32_t> p = nodes[i].parent;
    // This must run for every node, before the skip below: children read their parent's entry, and
    // a skipped one would hand them 0.
    hover[i] = handed_hover(px, nodes[i], p ? hover[*p] : 0.0f);
    if (!p || !groups_children(nodes[*p])) continue;
    const std::optional<float> e = child_opacity(px, nodes[i], hover[*p]);
    // Children that are as good as invisible or fully opaque need no group: 0.5 marks the parent,
    // 0.0005 and 1.0 do not.
    if (e && *e > 0.001f && *e < 1.0f) groups[*p] = 1;
  }
  return groups;
}

PaintFrameInputs read_frame_inputs(const PaintCx& px) {
  PaintFrameInputs in;
  in.opacity_group = opacity_groups(px);
  // Which nodes a selection may reach is asked of every node and its
  // ancestors: most frames have no selection to ask it for.
  if (selection_range(px.selection) != nullptr) {
    const SelectionNodes nodes = selection_nodes(
        HitCx{px.tree, px.paint, px.motion, px.modal, px.metrics.scale_factor, &px.lists});
    in.selection_ranges = selection_pieces(nodes.view, px.selection);
  }
  in.physical_width = px.metrics.logical_width * px.metrics.scale_factor;
  in.physical_height = px.metrics.logical_height * px.metrics.scale_factor;
  return in;
}

}  // namespace tarn
