/*
 * Collects what the retained tree, the motion scene, the scroll states, the paint records and the
 * focus record hold about one node into a single ElementEntry. element_entry first looks up the
 * node's motion slot and stops without one, then copies identity and geometry and hands the entry
 * to four steps for ancestors, text, motion values and state. These steps share `live` and
 * `live_bits`, which they extend by or-ing, so whatever assigns them outright has to run first.
 * All records are read through const references.
 */
#include "tarn/runtime/elements/element_entry.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tarn/el/text_copy.h"
#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/selection/selection_store.h"
#include "tarn/runtime/tree/laid_out_text.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// The channels that move an element's placement.
constexpr std::array<PropId, 6> kPlacementChannels = {1, 2, 3, 4, 10, 11};

// True while the spring still moves, and also when it has come to rest at a position above 0.01:
// resting at 0.5 counts as live, resting at 0 does not.
bool follower_live(const SpringFollower& f) {
  const bool settled = f.within_settle(std::fabs(f.goal - f.position), std::fabs(f.velocity));
  return !settled || f.position > 0.01f;
}

// The invalidation bits each kind of live binding brings, by kind.
std::uint32_t binding_bits(const Semantics& semantics) {
  // Indexed by binding kind, so kind 2 brings 3, which is bits 1 and 2 together, and kind 3 brings
  // none. Bindings of kinds 0 and 1 on one element give 4 | 1 = 5. A binding with a spring
  // duration adds nothing, and the size check keeps a kind of 5 or more from reading past the
  // table.
  constexpr std::array<std::uint32_t, 5> kBits = {4, 1, 3, 0, 3};
  std::uint32_t bits = 0;
  for (const LiveBinding& binding : semantics.live_bindings)
    if (!binding.spring_duration && binding.kind < kBits.size()) bits |= kBits[binding.kind];
  return bits;
}

bool scroll_moving(const ScrollState& s) {
  return s.motion > 0.0f || s.phase.smooth();
}

// Where the intersection of two spans lies; a NaN bound takes the other.
Rect intersection(const Rect& a, const Rect& b) {
  // fmax and fmin return the other operand when one is NaN; std::max and std::min would let the
  // argument order decide.
  const float x0 = std::fmax(a.x, b.x);
  const float y0 = std::fmax(a.y, b.y);
  const float x1 = std::fmin(a.x + a.width, b.x + b.width);
  const float y1 = std::fmin(a.y + a.height, b.y + b.height);
  // Spans that don't meet give a negative difference, which is cut to zero: 0..10 against 20..30
  // yields x0 = 20, x1 = 10 and a width of 0.
  return Rect{x0, y0, std::fmax(x1 - x0, 0.0f), std::fmax(y1 - y0, 0.0f)};
}

bool text_withheld(const RetainedNode& node) {
  return node.text && (*node.text)->secure != 0;
}

bool placement_live(const ElementEntryCx& cx, std::uint32_t index) {
  // The slot test comes first because tracks are looked up by slot, and a node outside the scene
  // has none. One track on a placement channel is enough.
  const std::uint32_t slot = cx.motion.scene.slot_of(cx.tree.nodes[index].node_id);
  return slot != kNone && std::ranges::any_of(kPlacementChannels, [&](PropId channel) {
           return cx.motion.scene.has_track(slot, channel);
         });
}

bool follower_live(const ElementEntryCx& cx, std::uint64_t node_id) {
  const auto f = cx.motion.growth_followers.find(node_id);
  return f != cx.motion.growth_followers.end() && follower_live(f->second);
}

// The walk from the element to the root through anchor targets and parents:
// what its scrolling ancestors moved it by, and their motion.
void gather_ancestors(const ElementEntryCx& cx, std::uint32_t index, ElementEntry& e) {
  // An anchor target wins over the parent, so an anchored element takes on the scrolling and
  // motion of what it is anchored to, not of its place in the tree.
  const auto next = [&](std::size_t i) -> std::optional<std::size_t> {
    if (const std::optional<std::size_t> target = anchor_target(cx.tree.nodes, i)) return target;
    return cx.tree.nodes[i].parent;
  };
  // Begins one step above the element: its own scroll state does not move it, and its own motion
  // and bindings are handled by element_entry and fill_state.
  for (std::optional<std::size_t> at = next(index); at; at = next(*at)) {
    const auto i = static_cast<std::uint32_t>(*at);
    const RetainedNode& n = cx.tree.nodes[i];
    if (const ScrollState* scroll = cx.states.find(n.node_id)) {
      // The translation is scaled by the paint scale at that ancestor before it is added: -40 at a
      // scale of 0.5 contributes -20. Nested scrollers add up.
      const float s = paint_scale_of(cx.paint, i);
      e.scroll_offset.x += scroll->painted_translation[0] * s;
      e.scroll_offset.y += scroll->painted_translation[1] * s;
      e.in_scroller = true;
      e.live = e.live || scroll_moving(*scroll);
    }
    e.live = e.live || placement_live(cx, i);
    // Kept apart from `live`: an ancestor's growth follower sets this flag alone, while the
    // element's own follower does count as live.
    e.ancestor_following = e.ancestor_following || follower_live(cx, n.node_id);
    if (n.semantics) e.live_bits |= binding_bits(**n.semantics);
  }
}

void fill_text(const RetainedNode& node, std::span<const NodeTextRange> selection,
               std::uint32_t index, ElementEntry& e) {
  // Set ahead of the secure check, so a secure field still reports its label but neither text nor
  // selected text.
  if (node.semantics) e.label = (*node.semantics)->label;
  if (text_withheld(node)) return;
  if (has_laid_out_text(node)) {
    e.text = (*node.text)->text;
  } else if (node.role == "text") {
    // A text element without laid-out text falls back on its label, which is why the label has to
    // be filled first.
    e.text = e.label;
  }
  if (!node.text || (*node.text)->selectable == 0) return;
  // The first range that names this node is used, so a second one for the same node would be
  // ignored.
  const auto range = std::ranges::find(selection, index, &NodeTextRange::node);
  if (range != selection.end())
    e.selected_text = text_for_range(**node.text, static_cast<std::uint32_t>(range->start),
                                     static_cast<std::uint32_t>(range->end));
}

void fill_motion_values(const ElementEntryCx& cx, const RetainedNode& node, std::uint32_t slot,
                        ElementEntry& e) {
  e.fill_color =
      cx.motion.scene.color(node.node_id, prop_of(MotionChannel::FillColor)).value_or(Color{});
  // An element without text keeps no text colour at all; one with text falls back on the colour in
  // its text spec when the scene has none.
  if (node.text)
    e.text_color = cx.motion.scene.color(node.node_id, prop_of(MotionChannel::TextColor))
                       .value_or((*node.text)->color);
  const auto channel = [&](PropId prop) {
    // A channel without a track reads as 0, its resting value here. Otherwise the first of the two
    // components is the amount.
    if (!cx.motion.scene.has_track(slot, prop)) return 0.0f;
    const std::optional<std::array<float, 2>> v = cx.motion.scene.value(node.node_id, prop);
    return v ? (*v)[0] : 0.0f;
  };
  e.hover = channel(prop_of(MotionChannel::Hover));
  e.press = channel(prop_of(MotionChannel::Press));
}

void fill_state(const ElementEntryCx& cx, const RetainedNode& node, std::uint32_t index,
                ElementEntry& e) {
  e.focused = cx.focus.focused_key && *cx.focus.focused_key == node.path;
  // The focus record's visible flag belongs to whichever element has focus, so it counts only for
  // that one.
  e.focus_visible = e.focused && cx.focus.focus_visible != 0;
  e.focusable = is_focusable(cx.tree.nodes, index);
  // Must be set before `inert`, which takes an exiting element as inert even if it is not
  // disabled.
  e.exiting = node_in_exit(cx.tree, cx.motion, cx.paint, index);
  e.inert = (node.semantics && (*node.semantics)->disabled != 0) || e.exiting;
  if (!node.semantics) return;
  e.live_bits |= binding_bits(**node.semantics);
  if ((*node.semantics)->behaviour) e.selected = (*(*node.semantics)->behaviour)->selected != 0;
}

}  // namespace

std::optional<ElementEntry> element_entry(const ElementEntryCx& cx,
                                          std::span<const NodeTextRange> selection,
                                          std::uint32_t index) {
  const RetainedTree& tree = cx.tree;
  const MotionState& motion = cx.motion;
  const PaintState& paint = cx.paint;
  const RetainedNode& node = tree.nodes[index];
  const std::uint32_t slot = motion.scene.slot_of(node.node_id);
  if (slot == kNone) return std::nullopt;
  const SceneNode& owner = motion.scene.node(slot);
  ElementEntry e;
  e.parent = node.parent;
  e.path = node.path;
  e.key = node.key;
  e.role = node.role;
  // The painted list can be shorter than the node list; a node beyond its end takes the scene's
  // base frame.
  e.frame = index < paint.painted.size() ? paint.painted[index].rect : owner.base_frame;
  e.opacity = owner.base_opacity;
  e.layout_origin = {node.laid_rect[0], node.laid_rect[1]};
  // laid_rect holds edges, not a size: 10, 20, 110, 60 gives 100 by 40.
  e.layout_size = {node.laid_rect[2] - node.laid_rect[0], node.laid_rect[3] - node.laid_rect[1]};
  // A plain assignment, so it has to stay ahead of gather_ancestors, which ors the ancestors'
  // motion into it.
  e.live = placement_live(cx, index) || follower_live(cx, node.node_id);
  // The window is the only clip the element list knows of.
  e.visible_rect =
      intersection(e.frame, Rect{0.0f, 0.0f, cx.metrics.logical_width, cx.metrics.logical_height});
  gather_ancestors(cx, index, e);
  fill_text(node, selection, index, e);
  fill_motion_values(cx, node, slot, e);
  fill_state(cx, node, index, e);
  return e;
}

}  // namespace tarn
