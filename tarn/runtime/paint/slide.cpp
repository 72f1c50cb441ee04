/*
 * Finds clipped nodes whose running offset loop is undone by their one child's loop, and sweeps
 * their clip across records already painted. During a paint pass, slide_clip_at_paint fixes the
 * window's anchor, record_slide turns the candidate into a record, and close_slide_before or
 * close_slide ends its run of instances and notes which boxes were drawn. Between passes,
 * slide_update works out each window at a new time or gives the reason a pass is needed, and
 * slide_apply writes the windows into the instances. The shared state is the SlideState in the
 * paint cycle; at most one slide in it is open at a time. Paint and update both take their edges
 * from window_edges, so their frames round alike.
 */
#include "tarn/runtime/paint/slide.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "tarn-motion/looping.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/clip.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

namespace {

// How near a last pass's anchor must predict the walk's edges to be kept.
constexpr float kAnchorSlack = 0.015725f;
// A window whose width is this near its snapped width keeps that width.
constexpr float kWidthSlack = 1.0f / 32.0f;
// How far a box may lie outside the visible region and still count as shown.
constexpr float kReach = 2.0f;
// How far, in points, the summed offsets of a slide and its child may stray from the recorded sum
// before the content counts as moving.
constexpr float kContentDrift = 0.001f;

enum class ClipMode : std::uint8_t { None, Plain, Rounded };

// A value in points on the 1/64 device-pixel grid, still in points.
float snap_points(float v, float s) {
  // One grid step is 1/(64·s) points. With s = 2, v = 10.003 gives 1280.384, rounds to 1280 and
  // comes back as 10.
  return std::round(v * 64.0f * s) / (64.0f * s);
}

// A value in points on the 1/64 device-pixel grid, in device pixels.
float snap(float v, float s) {
  return snap_points(v, s) * s;
}

// Null when the node declares no loop. The pointer leads into the node's own semantics, so it must
// not outlive them. A declared loop need not be running; has_running_loop tells that.
const LoopSpec* loop_setting(const RetainedNode& node) {
  if (!node.semantics || !(*node.semantics)->loop) return nullptr;
  return &*(*node.semantics)->loop;
}

// The from and to offsets of a loop that moves the node, as fractions of
// its own size; none for loops of other channels.
std::optional<std::array<Vec2, 2>> offset_loop(const LoopSpec* spec) {
  if (spec == nullptr) return std::nullopt;
  if (const auto* d = std::get_if<Drift>(&spec->shape)) return std::array<Vec2, 2>{d->from, d->to};
  if (const auto* e = std::get_if<EasedDrift>(&spec->shape))
    return std::array<Vec2, 2>{e->from, e->to};
  return std::nullopt;
}

bool horizontal(const std::array<Vec2, 2>& loop) {
  return loop[0].y == 0.0f && loop[1].y == 0.0f;
}

bool has_running_loop(const PaintCx& px, const RetainedNode& node) {
  return px.paint.loops.find(node.node_id) != nullptr;
}

bool offset_loops(const PaintCx& px, const RetainedNode& node) {
  return offset_loop(loop_setting(node)) && has_running_loop(px, node);
}

// Explicit clip_radii win outright, even when all are zero; otherwise the frame's radii replace
// the node's. A node with clip_content set, no other radii and a clip_radius of 8 is Rounded,
// while clip_radii of four zeros make it Plain whatever its own radius.
ClipMode clip_mode(const PaintCx& px, const RetainedNode& node) {
  if (!node.visual) return ClipMode::None;
  const ElVisual& v = **node.visual;
  if (v.clip_content == 0 && !v.clip_radii) return ClipMode::None;
  std::array<float, 4> radii{node.radius, node.radius, node.radius, node.radius};
  if (const FrameRecord* f = px.motion.scene.frame_record(node.node_id)) radii = f->radii;
  if (v.clip_radii) {
    radii = *v.clip_radii;
  } else if (std::ranges::all_of(radii, [](float r) { return r == 0.0f; })) {
    // The fallback applies only when all four corners are square; a single rounded corner keeps
    // the radii found so far.
    radii = {v.clip_radius, v.clip_radius, v.clip_radius, v.clip_radius};
  }
  const bool square = std::ranges::all_of(radii, [](float r) { return r == 0.0f; });
  return square ? ClipMode::Plain : ClipMode::Rounded;
}

// The first node after `node`'s subtree.
std::uint32_t subtree_stop(const PaintCx& px, std::uint32_t node) {
  return subtree_end(px.tree.nodes, node) + 1;
}

// In a list stored in pre-order the next node's parent is at most `node`, so reaching `node` means
// being its child.
bool has_child_next(const PaintCx& px, std::uint32_t node) {
  const std::uint32_t next = node + 1;
  return next < px.tree.nodes.size() && px.tree.nodes[next].parent &&
         *px.tree.nodes[next].parent >= node;
}

// The first child's subtree must end where the node's own does, which leaves no room for a
// sibling: for node 4 holding 5 to 7, both stops are 8.
bool has_one_child(const PaintCx& px, std::uint32_t node) {
  return has_child_next(px, node) && subtree_stop(px, node + 1) == subtree_stop(px, node);
}

Point offset_of(const PaintCx& px, const RetainedNode& node) {
  const std::optional<std::array<float, 2>> v = px.motion.scene.value(node.node_id, prop::kOffset);
  return v ? Point{(*v)[0], (*v)[1]} : Point{};
}

Point snapped_size(const RetainedNode& node, float s) {
  return {snap_points(node.size.x, s), snap_points(node.size.y, s)};
}

// Where a slide's window lies at offset `x`: its base moved by the offset
// since the reference, snapped; kept at the snapped width when the two
// differ by less than a thirty-second of a pixel.
struct WindowBase {
  // The edges in points, before snapping, as they stood when the node's offset was reference_x.
  float left = 0.0f;
  float right = 0.0f;
  float reference_x = 0.0f;
  float snapped_width = 0.0f;
  float offset_scale = 1.0f;
  float device_scale = 1.0f;
};

// Base 10 to 110.01, reference 0, snapped width 100, both scales handled as 1 and 2: at x = 5 the
// edges move to 15 and 115.01. The width is off by 0.02 pixels, under 1/32, so the right edge
// becomes 115 and the result is 30 and 230.
std::array<float, 2> window_edges(const WindowBase& b, float x) {
  const float d = (x - b.reference_x) * b.offset_scale;
  const float left = b.left + d;
  float right = b.right + d;
  // The snapped width is itself a whole number of grid steps, so both edges then round the same
  // way. Rounded apart, they could make the width flicker by a step as the window moves.
  if (std::fabs(right - left - b.snapped_width) * b.device_scale < kWidthSlack) {
    right = left + b.snapped_width;
  }
  return {snap(left, b.device_scale), snap(right, b.device_scale)};
}

// The base holds edges, not a size: x is the left edge and z the right.
WindowBase base_of(const SlideAnchor& a) {
  return {a.base.x, a.base.z, a.reference.x, a.snapped_size.x, a.offset_scale, a.device_scale};
}

WindowBase base_of(const SlideRecord& r) {
  return {r.base.x, r.base.z, r.reference.x, r.snapped_size.x, r.offset_scale, r.device_scale};
}

// Everything but base and reference must be exactly equal, so a resize, a scale change or a
// vertical move drops the old anchor. The first anchor that fits wins; null means the caller
// starts a new one.
const SlideAnchor* matching_anchor(const SlideState& state, const SlideAnchor& now, float x,
                                   const SlideClipInputs& in) {
  for (const SlideAnchor& a : state.previous_anchors) {
    if (a.node_id != now.node_id || a.offset_scale != now.offset_scale ||
        a.device_scale != now.device_scale || a.snapped_size.x != now.snapped_size.x ||
        a.snapped_size.y != now.snapped_size.y || a.extent_top != now.extent_top ||
        a.extent_bottom != now.extent_bottom) {
      continue;
    }
    // The old base is moved to the present offset before comparing. The slack lets an edge be one
    // grid step off (0.015625) but not two (0.03125).
    const std::array<float, 2> e = window_edges(base_of(a), x);
    if (std::fabs(e[0] - in.walk_left) <= kAnchorSlack &&
        std::fabs(e[1] - in.walk_right) <= kAnchorSlack) {
      return &a;
    }
  }
  return nullptr;
}

// Whether a box (edges) reaches the region cut to the window within the
// slack; its far corner is never taken before its near one.
bool reaches(const Vec4& box, const Vec4& region, const Vec4& window) {
  const Vec4 b{box.x, box.y, std::max(box.x, box.z), std::max(box.y, box.w)};
  // Only the window's far edges are passed on, so callers must give a window that starts at zero.
  return in_view(b, region, ViewLimits{window.z, window.w, kReach});
}

// A node of a slide's subtree that reacts to the pointer or the keyboard:
// the renderer could not tell it where it is drawn.
bool takes_input(const RetainedNode& node) {
  if (node.handlers) return true;
  if ((node.el_flags & El::kOnTop) != 0) return true;
  if (node.semantics) {
    const Semantics& s = **node.semantics;
    if (s.edit_field || s.behaviour || s.sticky) return true;
  }
  if (node.visual && ((*node.visual)->hover_tracking != 0 || (*node.visual)->hover_style)) {
    return true;
  }
  if (node.extras) {
    const Extras& x = **node.extras;
    if (x.anchor || x.tooltip || x.text_input_target != 0) return true;
  }
  return false;
}

// The offset is not tested here, since a slide and its child are meant to have one.
bool moves_of_its_own(const PaintCx& px, const RetainedNode& node) {
  const FrameRecord* f = px.motion.scene.frame_record(node.node_id);
  // Without a frame record nothing is known of the node's motion, so it counts as moving and the
  // slide is refused.
  if (!f) return true;
  const auto nonzero = [](float v) { return v != 0.0f; };
  return f->phase == PresencePhase::Exiting || f->rotation != 0.0f || f->blur != 0.0f ||
         std::ranges::any_of(f->mask, nonzero) || std::ranges::any_of(f->feather, nonzero);
}

// The candidate itself is excused from the clip and loop tests, because a slide needs both. Its
// first child is excused from the loop test alone: it must loop, but may not clip or scroll.
bool clips_or_moves(const PaintCx& px, std::uint32_t candidate, std::uint32_t j) {
  const RetainedNode& node = px.tree.nodes[j];
  if (moves_of_its_own(px, node)) return true;
  if (j == candidate) return false;
  const bool scrolls = node.semantics && (*node.semantics)->scroll != ScrollSetting::None;
  if (clip_mode(px, node) != ClipMode::None || scrolls) return true;
  return j != candidate + 1 && loop_setting(node) != nullptr;
}

// Zero already counts as set; a negative value, or a node past the end of the list, does not.
bool grows(const PaintCx& px, std::uint32_t node) {
  const auto set = [&](const std::vector<float>& values) {
    return node < values.size() && values[node] >= 0.0f;
  };
  return set(px.paint.keep.values[1]) || set(px.paint.keep.values[2]);
}

bool in_a_layer(const PaintRecord& parent) {
  return parent.clip.rounded || parent.blur != 0.0f || parent.rotation != 0 ||
         parent.in_cache_layer != 0 || parent.skip != 0;
}

// The first child of the slide the walk is in.
bool is_first_child_of_open_slide(const PaintCx& px, std::uint32_t node) {
  const SlideState& state = px.paint.cycle.slides;
  return state.open && state.slides[*state.open].child == node;
}

// The candidate that no slide can be made of passes silently: it has no
// running offset loop, or it has no slide's shape and is not the first
// child of the slide the walk is in. A refused slide's child is not tried:
// its refusal would hide why its parent was refused.
bool worth_testing(const PaintCx& px, std::uint32_t node) {
  if (!slides_possible(px) || node >= px.tree.nodes.size()) return false;
  const RetainedNode& n = px.tree.nodes[node];
  if (!offset_loop(loop_setting(n))) return false;
  if (!has_running_loop(px, n)) return false;
  return slide_shape(px, node) || is_first_child_of_open_slide(px, node);
}

// The first reason the candidate cannot be left to the renderer.
std::optional<std::string_view> refusal_of(const PaintCx& px, const SlideCandidate& c) {
  // The order of the tests decides which reason is reported when several hold. The caller must
  // have checked that the node has an offset loop, because the test of direction reads it unasked.
  const std::uint32_t i = c.node;
  const RetainedNode& node = px.tree.nodes[i];
  const PaintCycleState& cycle = px.paint.cycle;
  if (!px.motion.flights.entries.empty()) return "a slide while something flies";
  if (cycle.slides.open) return "a slide inside a slide";
  // Records the node drew for itself would have to travel with its offset, but between passes only
  // clips and fades change. So the display list must not have grown since the node began.
  if (cycle.node != i || px.paint.display_list.instances.size() != cycle.node_first_instance) {
    return "a slide that draws itself";
  }
  // Rounded is refused along with None: a moved window is described by a plain rectangle.
  if (clip_mode(px, node) != ClipMode::Plain) return "a slide that doesn't clip";
  const RetainedNode* child = has_one_child(px, i) ? &px.tree.nodes[i + 1] : nullptr;
  const std::optional<std::array<Vec2, 2>> child_loop =
      child != nullptr ? offset_loop(loop_setting(*child)) : std::nullopt;
  // A missing child leaves child_loop empty, so the child is followed only when there is one.
  if (!child_loop || !has_running_loop(px, *child)) {
    return "a slide whose child doesn't slide back";
  }
  if (!horizontal(*offset_loop(loop_setting(node))) || !horizontal(*child_loop)) {
    return "a slide up or down";
  }
  const bool scrolls = node.semantics && (*node.semantics)->scroll != ScrollSetting::None;
  if (scrolls || grows(px, i)) return "a slide that scrolls or folds";
  if (c.parent != nullptr && in_a_layer(*c.parent)) return "a slide in a layer";
  const std::uint32_t end = subtree_stop(px, i);
  // Input is looked for in the whole subtree before clips and motion are, so its reason wins
  // wherever in the subtree each is found.
  for (std::uint32_t j = i; j < end; ++j) {
    if (takes_input(px.tree.nodes[j])) return "a slide over input";
  }
  for (std::uint32_t j = i; j < end; ++j) {
    if (clips_or_moves(px, i, j)) return "a slide over clips or motion";
  }
  const float s = px.metrics.scale_factor;
  const Vec4 window{0.0f, 0.0f, px.metrics.logical_width * s, px.metrics.logical_height * s};
  if (clip_empty(c.clip.clip) || !reaches(c.bounds, c.clip.clip, window)) {
    return "a slide out of sight";
  }
  return std::nullopt;
}

// The widths are scaled to device pixels and then held within the finite half-float range. A node
// without a soft clip gives four zeros.
std::array<float, 4> own_fades(const RetainedNode& node, float scale) {
  if (!node.visual || !(*node.visual)->soft_clip) return {};
  std::array<float, 4> out = (*node.visual)->soft_clip->fades;
  for (float& w : out)
    w = std::clamp(w * scale, -kHalfFloatMax, kHalfFloatMax);
  return out;
}

SlideRecord make_record(const PaintCx& px, const SlideCandidate& c) {
  const std::uint32_t i = c.node;
  const RetainedNode& node = px.tree.nodes[i];
  const float s = px.metrics.scale_factor;
  const SlideState& state = px.paint.cycle.slides;
  SlideRecord r;
  r.node = i;
  r.child = i + 1;
  r.subtree_end = subtree_stop(px, i);
  // The range starts out empty; close_slide sets its end once the subtree is painted.
  r.first_instance = r.end_instance =
      static_cast<std::uint32_t>(px.paint.display_list.instances.size());
  r.node_offset = offset_of(px, node);
  r.base = c.own_rect;
  r.reference = r.node_offset;
  r.extent_top = c.bounds.y;
  r.extent_bottom = c.bounds.w;
  // The anchor left by slide_clip_at_paint for this very node takes precedence over the
  // candidate's rectangle. Otherwise the record could sweep a window that rounds differently from
  // the one the content was painted with.
  if (state.candidate && state.candidate_node == i) {
    r.base = state.candidate->base;
    r.reference = state.candidate->reference;
    r.extent_top = state.candidate->extent_top;
    r.extent_bottom = state.candidate->extent_bottom;
  }
  const Point child = offset_of(px, px.tree.nodes[i + 1]);
  // When the child undoes the slide's motion this sum stays constant, as with 30 and -30.
  // slide_update compares against it later.
  r.offset_sum = {r.node_offset.x + child.x, r.node_offset.y + child.y};
  r.snapped_size = snapped_size(node, s);
  // This is the clip from outside the slide, not yet cut by its window, so that moving_window can
  // cut it afresh for each offset.
  r.inherited = c.clip;
  r.own_fades = own_fades(node, c.offset_scale * s);
  r.window = {0.0f, 0.0f, px.metrics.logical_width * s, px.metrics.logical_height * s};
  r.offset_scale = c.offset_scale;
  r.device_scale = s;
  return r;
}

// The slide's window at offset `x`: the clip and packed fade its records
// must carry, or none when the window reveals or hides a box the pass
// drew otherwise.
std::optional<SlideWindow> moving_window(const SlideRecord& r, float x) {
  // Only the left and right edges depend on `x`; top and bottom stay as the pass recorded them.
  const std::array<float, 2> e = window_edges(base_of(r), x);
  const Vec4 window{e[0], r.extent_top, e[1], r.extent_bottom};
  const Vec4& c = r.inherited.clip;
  if (clip_empty(c) || !reaches(window, c, r.window)) return std::nullopt;
  SoftClip out = r.inherited;
  merge_clip_fades(out.fade_widths, out.fade_starts, window,
                   Vec4{r.own_fades[0], r.own_fades[1], r.own_fades[2], r.own_fades[3]});
  out.clip = cut_clip(c, window);
  const bool shown = !clip_empty(out.clip);
  for (const SlideBox& b : r.visible_nodes) {
    const bool reached = shown && reaches(b.edges, out.clip, r.window);
    // A box that comes into reach has no records to show, and one that leaves would no longer be
    // drawn by a pass, so either change calls for painting.
    if ((b.painted != 0) != reached) return std::nullopt;
  }
  for (const SlideBox& b : r.text_boxes) {
    const Vec4& k = out.clip;
    // Text is tested without the slack used for nodes, and touching counts as meeting: a box
    // ending at 100 meets a clip that starts at 100, but not one that starts at 101.
    const bool meets = !(b.edges.y > k.w || b.edges.z < k.x || b.edges.x > k.z || b.edges.w < k.y);
    if ((b.painted != 0) != meets) return std::nullopt;
  }
  return SlideWindow{out.clip, pack_clip_fade(clip_fade_of(out), out.clip)};
}

// Whether the records the pass drew inside the slide are exactly what its
// window at the recorded offset gives, so that moving the window moves them.
bool drew_as_recorded(const SlideRecord& r, std::span<const Instance> instances) {
  if (r.end_instance > instances.size() || r.first_instance > r.end_instance) return false;
  // The test uses the offset the pass painted at, so it holds only while the records still carry
  // what that pass wrote.
  const std::optional<SlideWindow> w = moving_window(r, r.node_offset.x);
  if (!w) return false;
  std::size_t glyphs = 0;
  for (std::uint32_t k = r.first_instance; k < r.end_instance; ++k) {
    const Instance& rec = instances[k];
    const std::optional<InstanceKind> kind = kind_of(rec);
    if (kind == InstanceKind::Layer || kind == InstanceKind::ScopeEnd) return false;
    // One differing record is enough to fail, since slide_apply gives the same clip and fade to
    // the whole range and would overwrite the difference.
    if (!(rec.clip == w->clip) || rec.fade != w->fade) return false;
    if (kind == InstanceKind::Glyph) ++glyphs;
  }
  const auto painted = static_cast<std::size_t>(
      std::ranges::count_if(r.text_boxes, [](const SlideBox& b) { return b.painted != 0; }));
  // Each text box marked as painted must have left exactly one glyph record, so the boxes can
  // stand for the glyphs when the window moves.
  return glyphs == painted;
}

// A loop's offset at `frame_time` on its owner's clock, in points.
std::optional<Point> sampled_offset(const PaintCx& px, std::uint32_t index, double frame_time) {
  if (index >= px.tree.nodes.size()) return std::nullopt;
  const RetainedNode& node = px.tree.nodes[index];
  const LoopState* loop = px.paint.loops.find(node.node_id);
  if (loop == nullptr) return std::nullopt;
  const MotionStore& store = px.motion.scene.store();
  // The owner's clock may run at its own rate. With an owner time of 2, a store time of 10, a
  // frame time of 10.5 and a rate of 0.5, the local time is 2.25.
  const double local =
      store.owner_time(node.node_id) +
      (frame_time - store.time()) * static_cast<double>(store.owner_rate(node.node_id));
  const std::optional<Vec2> f = loop->offset(local, px.motion.reduced_motion != 0);
  if (!f) return std::nullopt;
  // Loops give fractions of the node's size: 0.25 across a width of 200 is 50 points.
  return Point{node.size.x * f->x, node.size.y * f->y};
}

}  // namespace

// What makes a node a candidate; whether its child slides back, and which
// way they move, the recording judges, so that each such slide is refused
// by name rather than passed over.
bool slide_shape(const PaintCx& px, std::uint32_t node) {
  if (node >= px.tree.nodes.size() || !has_child_next(px, node)) return false;
  // A rounded clip passes here and is turned down later by refusal_of, which gives the reason.
  return offset_loops(px, px.tree.nodes[node]) &&
         clip_mode(px, px.tree.nodes[node]) != ClipMode::None;
}

bool moved_by_slide(const PaintCx& px, std::uint32_t node) {
  if (px.motion.reduced_motion != 0 || node >= px.tree.nodes.size()) return false;
  if (slide_shape(px, node)) return true;
  const RetainedNode& n = px.tree.nodes[node];
  // Testing for node 0 first keeps `node - 1` from wrapping. The child must lie directly after its
  // parent and have a running offset loop of its own.
  return node > 0 && n.parent == node - 1 && offset_loops(px, n) && slide_shape(px, node - 1);
}

// Has to run before record_slide is called for the same node, because the anchor it leaves as the
// candidate becomes the record's base.
Vec4 slide_clip_at_paint(const PaintCx& px, std::uint32_t node, const SlideClipInputs& in) {
  if (px.motion.reduced_motion != 0 || !slide_shape(px, node)) return in.clip;
  const RetainedNode& n = px.tree.nodes[node];
  const float x = offset_of(px, n).x;
  const float s = px.metrics.scale_factor;
  SlideState& state = px.paint.cycle.slides;
  SlideAnchor now;
  now.base = in.own_rect;
  now.node_id = n.node_id;
  now.reference = offset_of(px, n);
  now.snapped_size = snapped_size(n, s);
  now.extent_top = in.clip.y;
  now.extent_bottom = in.clip.w;
  now.offset_scale = in.offset_scale;
  now.device_scale = s;
  // A kept anchor brings its old base and reference along, so the edges are computed from the same
  // numbers pass after pass instead of from a freshly rounded walk.
  if (const SlideAnchor* kept = matching_anchor(state, now, x, in)) now = *kept;
  // Kept or new, the anchor joins this pass's list; matching reads the separate list of previous
  // anchors.
  state.anchors.push_back(now);
  state.candidate = now;
  state.candidate_node = node;
  const std::array<float, 2> e = window_edges(base_of(now), x);
  return {e[0], now.extent_top, e[1], now.extent_bottom};
}

bool slides_possible(const PaintCx& px) {
  return px.motion.reduced_motion == 0 && !px.paint.loops.loops.empty();
}

void record_slide(const PaintCx& px, const SlideCandidate& c) {
  if (!worth_testing(px, c.node)) return;
  PaintCycleState& cycle = px.paint.cycle;
  if (const std::optional<std::string_view> refusal = refusal_of(px, c)) {
    // A later refusal in the same pass replaces this one.
    cycle.refusal = refusal;
    return;
  }
  cycle.slides.slides.push_back(make_record(px, c));
  // An index stays valid when the vector of slides grows, where a pointer would not.
  cycle.slides.open = cycle.slides.slides.size() - 1;
}

void close_slide_before(const PaintCx& px, std::uint32_t node) {
  const SlideState& state = px.paint.cycle.slides;
  if (!state.open) return;
  const SlideRecord& r = state.slides[*state.open];
  // The subtree is half open: for a slide at 4 with subtree_end 8, nodes 4 to 7 leave it open and
  // node 8 closes it.
  if (node < r.node || node >= r.subtree_end) close_slide(px);
}

void close_slide(const PaintCx& px) {
  SlideState& state = px.paint.cycle.slides;
  // The open mark is cleared first, so closing when nothing is open does nothing.
  const std::optional<std::size_t> open = std::exchange(state.open, std::nullopt);
  if (!open) return;
  SlideRecord& r = state.slides[*open];
  const DisplayList& list = px.paint.display_list;
  const float s = px.metrics.scale_factor;
  r.end_instance = static_cast<std::uint32_t>(list.instances.size());
  r.visible_nodes.clear();
  for (std::uint32_t j = r.child; j < r.subtree_end; ++j) {
    if (j >= list.painted_bounds.size() || j >= list.in_view.size()) {
      r.visible_nodes.push_back({});
      continue;
    }
    const Vec4& b = list.painted_bounds[j];
    // Painted bounds are position and size in points, while boxes hold edges in device pixels: at
    // scale 2, {10, 20, 100, 30} becomes {20, 40, 220, 100}.
    r.visible_nodes.push_back(
        {{b.x * s, b.y * s, (b.x + b.z) * s, (b.y + b.w) * s}, list.in_view[j]});
  }
}

// The pointer leads into an element of the slides vector, so it must be fetched again after
// another slide is recorded.
std::vector<SlideBox>* open_slide_text_boxes(SlideState& state) {
  return state.open ? &state.slides[*state.open].text_boxes : nullptr;
}

// All or nothing: the first slide that cannot be moved discards the windows gathered so far and
// returns its reason. With no slides recorded the result is an empty list, not a reason.
SlideUpdate slide_update(const PaintCx& px, double frame_time) {
  std::vector<SlideWindow> windows;
  for (SlideRecord& r : px.paint.cycle.slides.slides) {
    // The records are checked once and the verdict kept. This must happen before slide_apply first
    // changes them, as moved records no longer match the offset they were painted at.
    if (r.check == SlideCheck::Untested) {
      r.check = drew_as_recorded(r, px.paint.display_list.instances) ? SlideCheck::Valid
                                                                     : SlideCheck::Invalid;
    }
    if (r.check == SlideCheck::Invalid) return std::string_view("a slide drew otherwise");
    const std::optional<Point> node = sampled_offset(px, r.node, frame_time);
    const std::optional<Point> child = sampled_offset(px, r.child, frame_time);
    if (!node || !child) return std::string_view("a slide stopped");
    // With a recorded sum of 0, offsets of 12.5 and -12.5 pass, while 12.5 and -12.49 differ by
    // 0.01 and ask for a paint.
    if (std::fabs(node->x + child->x - r.offset_sum.x) > kContentDrift ||
        std::fabs(node->y + child->y - r.offset_sum.y) > kContentDrift) {
      return std::string_view("a slide's content moves");
    }
    const std::optional<SlideWindow> w = moving_window(r, node->x);
    if (!w) return std::string_view("a slide shows or hides something");
    windows.push_back(*w);
  }
  return windows;
}

// Windows pair with slides by position, so both must keep the order of the recorded slides; the
// shorter list sets how many are written.
std::size_t slide_apply(std::span<const SlideRecord> slides, std::span<const SlideWindow> windows,
                        std::vector<Instance>& instances, std::vector<std::uint32_t>& touched) {
  const std::size_t k = std::min(slides.size(), windows.size());
  for (std::size_t i = 0; i < k; ++i) {
    const SlideRecord& r = slides[i];
    // The end is cut to the instances present, so a range reaching past the list writes only what
    // exists.
    const std::uint32_t end =
        std::min<std::uint32_t>(r.end_instance, static_cast<std::uint32_t>(instances.size()));
    for (std::uint32_t j = r.first_instance; j < end; ++j) {
      instances[j].clip = windows[i].clip;
      instances[j].fade = windows[i].fade;
      // Indices are added to what `touched` already holds; clearing it is up to the caller.
      touched.push_back(j);
    }
  }
  return k;
}

}  // namespace tarn
