#include "tarn/runtime/paint/placement.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "base/float_math.h"
#include "tarn-motion/looping.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/anchor/paint_anchor.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/motion/growth_rows.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/motion/props.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/node_decoration.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/pixel_snap.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/scroll_reads.h"
#include "tarn/runtime/paint/slide.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

namespace {

// Inlined, as the background and size tests, channel reads, view test and
// edges below, into the placement of every node, which asks each once a
// node: the calls cost about as much as what they do.
[[gnu::always_inline]] inline std::optional<Color> fill_color(const PaintCx& px,
                                                              const RetainedNode& node) {
  if (auto live = px.motion.scene.color(node.node_id, prop_of(MotionChannel::FillColor)))
    return live;
  if (node.decor) return (*node.decor)->fill_color;
  return std::nullopt;
}

[[gnu::always_inline]] inline bool has_background(const PaintCx& px, const RetainedNode& node) {
  const std::optional<Color> fill = fill_color(px, node);
  return fill && fill->a > 0.0f;
}

// A drawn width within 1/32 device pixel of the layout width, rounded to
// device pixels, is that width: the scale motion of a parent does not
// leave its children a hair off the pixel grid.
[[gnu::always_inline]] inline float snap_size(float drawn, float laid, float device_scale) {
  const float rounded = base::round_half_away(laid * device_scale);
  return std::fabs(drawn - rounded) < 1.0f / 32.0f ? rounded : drawn;
}

// The element's own scale while a track animates it; its declared scale
// otherwise.
constexpr std::uint16_t kElementScaleChannel = 89;

// The node's running loop, if any: while none runs, as on most frames,
// none is looked for.
const LoopState* running_loop(const PaintCx& px, const RetainedNode& node) {
  const LoopRegistry& loops = px.paint.loops;
  return loops.loops.empty() ? nullptr : loops.find(node.node_id);
}

// The opacity the node's running loop `loop` gives it.
float looped_opacity(const PaintCx& px, const RetainedNode& node, const LoopState& loop) {
  const bool fades = std::holds_alternative<Pulse>(loop.shape) ||
                     std::holds_alternative<Keyframes>(loop.shape) ||
                     std::holds_alternative<Sequence>(loop.shape);
  if (!fades) return 1.0f;
  const double t = px.motion.scene.store().owner_time(node.node_id);
  return loop.value(t, px.motion.clock, px.motion.reduced_motion != 0);
}

// `loop`: the node's running loop, if any. Inlined, as `opacity_pair`, into
// the placement of every node: most run no loop and have no visual record,
// and the call cost more than the test.
[[gnu::always_inline]] inline float loop_opacity_of(const PaintCx& px, const RetainedNode& node,
                                                    const LoopState* loop) {
  return loop == nullptr ? 1.0f : looped_opacity(px, node, *loop);
}

// A running sequence scales the node by its current sample; nothing else
// a loop does scales it.
float loop_scale(const PaintCx& px, const RetainedNode& node, const LoopState* loop) {
  if (loop == nullptr) return 1.0f;
  const double t = px.motion.scene.store().owner_time(node.node_id);
  const std::optional<SequenceSample> sample =
      sequence_sample(*loop, t, px.motion.reduced_motion != 0);
  return sample ? sample->value : 1.0f;
}

// A channel's first lane, when the scene holds one for the node. Most of
// these channels no node holds, which the scene answers for all at once.
[[gnu::always_inline]] inline std::optional<float> channel_value(const Scene& scene,
                                                                 std::uint64_t node_id,
                                                                 std::uint16_t channel) {
  if (!scene.channel_in_use(channel) || !scene.has_channel(node_id, channel)) return std::nullopt;
  const auto value = scene.value(node_id, channel);
  return value ? std::optional<float>((*value)[0]) : std::nullopt;
}

// The node's own scale factor: its press scale, the scene's scale, its
// element scale (live while a track animates it) and a running sequence's
// `loop_scale`.
float own_scale(const PaintCx& px, const RetainedNode& node, const FrameRecord& frame,
                float loop_scale) {
  const Scene& scene = px.motion.scene;
  const float press =
      channel_value(scene, node.node_id, prop_of(MotionChannel::PressScale)).value_or(1.0f);
  const std::optional<float> live =
      node.scale_animated ? channel_value(scene, node.node_id, kElementScaleChannel) : std::nullopt;
  return press * frame.scale_x * live.value_or(node.scale) * loop_scale;
}

const ElVisual* visual_of(const RetainedNode& node) {
  return node.visual ? &**node.visual : nullptr;
}

// How far the node's shadows paint beyond its box: a shadow cast into view
// from a box outside it is still drawn.
float shadow_reach(const PaintCx& px, const RetainedNode& node, float paint_scale) {
  const ElVisual* v = visual_of(node);
  if (v == nullptr || v->shadows.empty()) return 0.0f;
  return live_shadow_reach(px.motion.scene, node.node_id, v->shadows, px.metrics.scale_factor,
                           paint_scale);
}

// A presence channel's value, within 0..1; 0 when the scene holds none.
float presence(const Scene& scene, std::uint64_t node_id, std::uint16_t channel) {
  const auto value = scene.value(node_id, channel);
  return value ? base::clamp01((*value)[0]) : 0.0f;
}

// Focus falls on the node or inside it: the focused path is the node's, or
// continues it after a "/" (a/b holds a/b/c, not a/bc).
bool holds_focus(const FocusRecord& focus, std::string_view path) {
  if (!focus.focused_key || focus.focus_visible == 0) return false;
  const std::string& f = *focus.focused_key;
  return f.starts_with(path) && (f.size() == path.size() || f[path.size()] == '/');
}

// The opacity pair of a node whose visual record is `v`.
std::optional<std::array<float, 2>> visual_opacity_pair(const PaintCx& px, const RetainedNode& node,
                                                        const ElVisual& v) {
  std::optional<std::array<float, 2>> pair = v.state_opacity;
  if (v.stuck_shade > 0.0f && node.parent) {
    const std::vector<float>& stuck = px.scroll.sticky.stuck_offsets;
    const float t = px.scroll.sticky.on && *node.parent < stuck.size() ? stuck[*node.parent] : 0.0f;
    const float shade = base::clamp01(std::fabs(t) / v.stuck_shade);
    const std::array<float, 2> own = pair.value_or(std::array<float, 2>{1.0f, 1.0f});
    pair = std::array<float, 2>{own[0] * shade, own[1] * shade};
  }
  return pair;
}

// The node's opacity pair, rest and active: its own, shaded in over its
// stuck-shade distance while its parent sticks; none without either.
[[gnu::always_inline]] inline std::optional<std::array<float, 2>> opacity_pair(
    const PaintCx& px, const RetainedNode& node) {
  const ElVisual* v = visual_of(node);
  return v == nullptr ? std::nullopt : visual_opacity_pair(px, node, *v);
}

bool in_hover_group(const RetainedNode& node) {
  const ElVisual* v = visual_of(node);
  return v != nullptr && v->hover_style && (*v->hover_style)->group;
}

// `handed_hover`, inlined into the placement of every node.
[[gnu::always_inline]] inline float hover_handed(const PaintCx& px, const RetainedNode& node,
                                                 float parent_hover) {
  if (!has_background(px, node) && !in_hover_group(node)) return parent_hover;
  return presence(px.motion.scene, node.node_id, prop_of(MotionChannel::Hover));
}

// `state_opacity_term` for the node's opacity pair `pair`.
float state_opacity_of(const PaintCx& px, const RetainedNode& node,
                       const std::optional<std::array<float, 2>>& pair, float parent_hover) {
  if (!pair) return 1.0f;
  const float rest = channel_value(px.motion.scene, node.node_id, prop_of(MotionChannel::GroupRest))
                         .value_or((*pair)[0]);
  const float t = holds_focus(px.focus, node.path) ? 1.0f : parent_hover;
  return rest + t * ((*pair)[1] - rest);
}

// The node's loop, `looping`, is looked up once for its opacity, scale and
// raster mode, and its opacity pair once for its state opacity and layer.
void place_opacity(const PaintCx& px, const RetainedNode& node, const FrameRecord& frame,
                   const LoopState* looping, PaintRecord& record, NodePlacement& p) {
  const float loop = loop_opacity_of(px, node, looping);
  const std::optional<std::array<float, 2>> pair = opacity_pair(px, node);
  p.loop = loop;
  p.inherited = record.opacity[0];
  p.node_opacity = frame.opacity * state_opacity_of(px, node, pair, record.hover) * loop;
  p.composed = base::clamp01(p.inherited * p.node_opacity);
  const float active = pair ? (*pair)[1] : 1.0f;
  record.layer_opacity = base::clamp01(record.layer_opacity * frame.opacity * active * loop);
  record.hover = hover_handed(px, node, record.hover);
  const ElVisual* v = visual_of(node);
  if (v != nullptr && v->press_wash) {
    record.wash_set = true;
    record.wash = *v->press_wash;
    record.wash_amount = presence(px.motion.scene, node.node_id, prop_of(MotionChannel::Press));
  }
}

// The point of its frame the node scales about: its declared origin, else
// the pivot the scene keeps.
Vec2 scale_origin(const RetainedNode& node, const FrameRecord& frame) {
  const ElVisual* v = visual_of(node);
  if (v == nullptr || !v->transform_origin) return frame.pivot;
  const std::array<float, 2>& f = *v->transform_origin;
  return {frame.x + f[0] * frame.width, frame.y + f[1] * frame.height};
}

// The node's own scale moves it about its origin (already placed in the
// window, so only the paint's own offsets move it); the record keeps the
// whole chain as one scale and shift.
void place_scale(const PaintCx& px, const RetainedNode& node, const FrameRecord& frame,
                 float loop_scale, PaintRecord& record, NodePlacement& p) {
  p.own_scale = own_scale(px, node, frame, loop_scale);
  const float parent = record.scale;
  if (p.own_scale != 1.0f) {
    const Vec2 origin = scale_origin(node, frame);
    const float ox = origin.x + record.offset_x;
    const float oy = origin.y + record.offset_y;
    record.scale_shift_x += parent * ox * (1.0f - p.own_scale);
    record.scale_shift_y += parent * oy * (1.0f - p.own_scale);
  }
  record.scale = parent * p.own_scale;
  record.blur = frame.blur * record.scale + record.blur;
}

// An anchored node leaves its ancestors' offsets and scales: it is drawn
// beside its anchor as this frame drew it, grown about the corner nearest
// the anchor by its anchor chain's scale. One whose anchor was never found
// is hidden with its subtree.
void place_by_anchor(const PaintCx& px, std::uint32_t index, PaintRecord& record,
                     NodePlacement& p) {
  if (px.tree.nodes[index].anchor() == nullptr) return;
  const PaintAnchorCx cx{
      px.tree.nodes,
      px.paint.display_list.painted_bounds,
      px.metrics,
      px.motion.scene,
      &px.scroll.states,
      px.paint.anchors,
      px.warned_once,
      [&px](std::uint32_t i) { return node_in_exit(px.tree, px.motion, px.paint, i); }};
  const PaintedAnchor anchored = paint_anchor(cx, index, false);
  if (anchored.outcome == AnchorOutcome::Suppressed) {
    p.suppressed = true;
    record.hidden = 1;
    record.opacity = {0.0f, 0.0f};
    record.layer_opacity = 0.0f;
    return;
  }
  const AnchoredPaintState& a = anchored.state;
  record.origin_x += a.translation.x - record.offset_x;
  record.origin_y += a.translation.y - record.offset_y;
  record.offset_x = a.translation.x;
  record.offset_y = a.translation.y;
  record.scale = a.scale.scale;
  record.scale_shift_x = a.scale.origin.x * (1.0f - a.scale.scale);
  record.scale_shift_y = a.scale.origin.y * (1.0f - a.scale.scale);
}

// A track moves the channel this step.
bool channel_moving(const Scene& scene, std::uint64_t node_id, std::uint16_t channel) {
  const MotionStore& store = scene.store();
  const std::uint32_t track = store.find(node_id, channel);
  return track != kNone && store.is_active(track);
}

// A state track of the element drives its scale. A tree whose summary
// finds no state track in it is not asked node by node: that reads each
// node's semantics record, most of them far out of the cache.
bool scale_tracked(const RetainedTree& tree, const RetainedNode& node) {
  const TreeSummary& summary = tree.summary;
  const bool summarised = summary.node_count == tree.nodes.size();
  if (!node.semantics || (summarised && !summary.features.has(NodeFeature::StateTracks)))
    return false;
  return std::ranges::any_of((*node.semantics)->state_tracks, [](const StateTrack& t) {
    return t.property == TrackProperty::Scale;
  });
}

// Less than this much motion time after a node's scale last changed, it
// still settles.
constexpr double kScaleSettleSeconds = 0.1;

// Whether the node's scale changed within the settling window; a node back
// at scale 1 and settled leaves the table.
bool scale_settles(const PaintCx& px, const RetainedNode& node, const FrameRecord& frame,
                   bool tracked) {
  const float scale = node.scale * (tracked ? frame.scale_x : 1.0f);
  auto& table = px.paint.scale_settle;
  // Most nodes are unscaled while nothing settles: nothing to find or add.
  if (scale == 1.0f && table.empty()) return false;
  auto it = table.find(node.node_id);
  if (it == table.end()) {
    if (scale == 1.0f) return false;
    it = table.emplace(node.node_id, ScaleSettle{}).first;
  }
  const double now = px.motion.time;
  if (std::fabs(scale - it->second.last) > 1e-5f) it->second = {scale, now};
  const bool settling = now - it->second.changed < kScaleSettleSeconds;
  if (!settling && scale == 1.0f) table.erase(it);
  return settling;
}

bool presence_moving(const PaintCx& px, std::uint64_t node_id) {
  const auto it = px.motion.presence.find(node_id);
  return it != px.motion.presence.end() && it->second != PresenceState::Present;
}

// Whether the node's scale changes this step, `settling` whether it
// settles: a track moves its scale, it enters or leaves, or a loop
// scales it.
[[gnu::always_inline]] inline bool scale_changing(const PaintCx& px, const RetainedNode& node,
                                                  bool settling, float loop_scale) {
  const Scene& scene = px.motion.scene;
  // An owner none of whose tracks is active moves none of its channels:
  // one test answers for the three channels, which most nodes lack.
  const bool tracks_move = scene.store().owner_is_moving(node.node_id);
  return settling ||
         (tracks_move && (channel_moving(scene, node.node_id, prop::kScale) ||
                          channel_moving(scene, node.node_id, prop_of(MotionChannel::PressScale)) ||
                          channel_moving(scene, node.node_id, kElementScaleChannel))) ||
         presence_moving(px, node.node_id) || loop_scale != 1.0f;
}

// While its scale changes, a node's content is rasterised at a fixed scale
// and stretched, or, when a state track scales it, at quarter-octave steps
// (unless its parent already holds a fixed scale); otherwise as its parent.
std::uint8_t changing_raster_mode(bool tracked, std::uint8_t parent_mode) {
  constexpr std::uint8_t kQuantised = 1;
  constexpr std::uint8_t kFixed = 2;
  return !tracked || parent_mode == kFixed ? kFixed : kQuantised;
}

// The node's raster mode. A node whose own scale settles keeps the frames
// coming.
void place_raster_mode(const PaintCx& px, const RetainedNode& node, const FrameRecord& frame,
                       float loop_scale, PaintRecord& record) {
  const bool tracked = scale_tracked(px.tree, node);
  const bool settling = scale_settles(px, node, frame, tracked);
  if (settling && !tracked) px.paint.scale_settling = 1;
  if (scale_changing(px, node, settling, loop_scale))
    record.raster_mode = changing_raster_mode(tracked, record.raster_mode);
}

struct Stuck {
  float offset = 0.0f;
  bool horizontal = false;
};

// How far the node must move along its axis to stay `inset` inside the
// band its scroll container shows, until the container's far end pushes it
// back; none for a node that does not stick.
std::optional<Stuck> stuck_offset(const PaintCx& px, std::uint32_t index, const FrameRecord& frame,
                                  float height, const PaintRecord& record) {
  if (!px.scroll.sticky.on) return std::nullopt;
  const RetainedNode& node = px.tree.nodes[index];
  const std::optional<StickySpec> spec = sticky_spec_of(px.scroll.sticky, node);
  if (!spec || spec->edge == StickyEdge::None) return std::nullopt;
  const bool horizontal = spec->edge == StickyEdge::Horizontal;
  const std::optional<ScrollContainerView> view =
      scroll_container_view(px.tree, px.paint.display_list, index, horizontal);
  if (!view) return Stuck{0.0f, horizontal};
  // Where the node sits unstuck, without its own offset motion.
  const auto motion = px.motion.scene.value(node.node_id, prop::kOffset);
  const float moved = motion ? (*motion)[horizontal ? 0 : 1] : 0.0f;
  const float y0 = (horizontal ? frame.x + record.offset_x : frame.y + record.offset_y) - moved;
  const float y1 = y0 + (horizontal ? frame.width : height);
  const float i = spec->inset;
  // A NaN distance to the near edge leaves the far end to decide.
  const float t = spec->edge == StickyEdge::Bottom
                      ? std::fmin(0.0f, std::fmax(view->start - y0, view->end - i - y1))
                      : std::fmax(0.0f, std::fmin(view->start + i - y0, view->end - y1));
  return Stuck{std::isfinite(t) ? t : 0.0f, horizontal};
}

void place_sticky(const PaintCx& px, std::uint32_t index, const FrameRecord& frame, float height,
                  PaintRecord& record, NodePlacement& p) {
  const std::optional<Stuck> stuck = stuck_offset(px, index, frame, height, record);
  if (!stuck) return;
  p.stuck = stuck->offset;
  if (stuck->horizontal) {
    record.offset_x += stuck->offset;
    record.origin_x += stuck->offset;
  } else {
    record.offset_y += stuck->offset;
    record.origin_y += stuck->offset;
  }
}

bool drawn_scaled(const PaintRecord& record) {
  return std::fabs(record.scale - 1.0f) > 1e-5f || std::fabs(record.scale_shift_x) > 1e-5f ||
         std::fabs(record.scale_shift_y) > 1e-5f;
}

[[gnu::always_inline]] inline bool near_view(const Vec4& edges, const Vec4& clip, float width,
                                             float height, float margin) {
  const float grow = margin + 2.0f;
  const Vec4 view{std::max(clip.x, 0.0f) - grow, std::max(clip.y, 0.0f) - grow,
                  std::min(clip.z, width) + grow, std::min(clip.w, height) + grow};
  return edges.z > view.x && edges.x < view.z && edges.w > view.y && edges.y < view.w;
}

SnapEdges rounded(const Vec4& e) {
  return {base::round_half_away(e.x), base::round_half_away(e.y), base::round_half_away(e.z),
          base::round_half_away(e.w)};
}

// A rectangle of the node's frame, in points, placed as the node is
// drawn: moved by the paint's offsets and the ancestors' scaling, in
// device pixels, `height` tall.
[[gnu::always_inline]] inline Vec4 placed_edges(const PaintCx& px, const RetainedNode& node,
                                                const PaintRecord& record, const Rect& frame,
                                                float height) {
  const float ds = px.metrics.scale_factor;
  const float x = record.scale * (frame.x + record.offset_x) + record.scale_shift_x;
  const float y = record.scale * (frame.y + record.offset_y) + record.scale_shift_y;
  const float w = snap_size(frame.width * record.scale * ds, node.size.x, ds);
  const float h = snap_size(height * record.scale * ds, node.size.y, ds);
  return {x * ds, y * ds, x * ds + w, y * ds + h};
}

SnapEdges as_snap_edges(const Vec4& e) {
  return {e.x, e.y, e.z, e.w};
}

// What the node's snap takes beyond its drawn edges: its frame, the clip
// it is culled against and the height its row is drawn at.
struct SnapInputs {
  std::uint32_t index = 0;
  const FrameRecord& frame;
  const Vec4& clip;
  float row_extent = -1.0f;
};

// The view test comes before the slide test: most nodes of a long list lie
// out of view, and it costs a few comparisons where the slide test looks
// up the loops of the node and its parent.
bool snap_eligible(const PaintCx& px, const SnapInputs& in, const PaintRecord& record,
                   const NodePlacement& p) {
  if (record.unsnapped != 0 || in.frame.rotation != 0.0f) return false;
  if ((px.tree.nodes[in.index].el_flags & El::kNoSnap) != 0) return false;
  const float ds = px.metrics.scale_factor;
  if (record.in_cache_layer == 0 && !near_view(p.edges, in.clip, px.metrics.logical_width * ds,
                                               px.metrics.logical_height * ds, p.margin)) {
    return false;
  }
  return !moved_by_slide(px, in.index);
}

// Where the node comes to rest when motion moves its frame this step,
// placed as its drawn rectangle is; its drawn rectangle when nothing
// moves it further.
SnapEdges resting_edges(const PaintCx& px, const SnapInputs& in, const PaintRecord& record,
                        const NodePlacement& p) {
  const RetainedNode& node = px.tree.nodes[in.index];
  const std::optional<Rect> rest = px.motion.scene.resting_frame(node.node_id);
  if (!rest) return as_snap_edges(p.edges);
  const float height = in.row_extent >= 0.0f ? in.row_extent : rest->height;
  return as_snap_edges(placed_edges(px, node, record, *rest, height));
}

// A node that moves or is drawn scaled is placed by the runtime's pixel
// snapper: snapped in proportion to how close it is to where it rests,
// so it is crisp at rest and glides without one-pixel jumps while it
// moves. A node with a scale of its own registers its motion, which its
// descendants share.
// `own_box`: the node draws a box its children may align to.
void snap_with_snapper(const PaintCx& px, const SnapInputs& in, std::array<float, 2> fraction,
                       bool own_box, PaintRecord& record, NodePlacement& p) {
  const std::uint64_t node_id = px.tree.nodes[in.index].node_id;
  const bool layout_frame =
      (in.frame.flags & (frame_flag::kChanged | frame_flag::kParentChanged)) != 0 &&
      record.no_layout_frame == 0;
  const SnapEdges painted = as_snap_edges(p.edges);
  const SnapRects rects{painted,
                        layout_frame ? resting_edges(px, in, record, p) : rounded(p.edges)};
  PixelSnapState& snap = px.paint.pass.snap;
  if (std::fabs(p.own_scale - 1.0f) > 1e-5f)
    record.snap_blend =
        static_cast<std::uint32_t>(snap.track_motion(node_id, rects, fraction, false));
  const SnapRecord r = pixel_snap_rect(snap, node_id, TravelSnap{}, rects, fraction,
                                       record.snap_blend, record.scale, nullptr);
  p.edges = {r.rect[0], r.rect[1], r.rect[2], r.rect[3]};
  // Only a snap at rest is whole; content drawn in a blend stays exact.
  p.snapped = r.valid != 0;
  if (r.valid != 0 && own_box) {
    record.snap_hint = SnapHint{r.quantised, r.snapped};
  } else {
    record.snap_hint.reset();
  }
}

// A turned node, or one that asks for none, is never snapped, and hands
// that on to its subtree.
void mark_unsnapped(const PaintCx& px, std::uint32_t index, const FrameRecord& frame,
                    PaintRecord& record) {
  if (frame.rotation != 0.0f || (px.tree.nodes[index].el_flags & El::kNoSnap) != 0)
    record.unsnapped = 1;
}

void snap_node(const PaintCx& px, const SnapInputs& in, PaintRecord& record, NodePlacement& p) {
  const float ds = px.metrics.scale_factor;
  const bool eligible = snap_eligible(px, in, record, p);
  mark_unsnapped(px, in.index, in.frame, record);
  if (!eligible) {
    record.snap_hint.reset();
    return;
  }
  const bool own_box = draws_own_box(px, in.index);
  const std::array<float, 2> fraction{record.origin_x * ds, record.origin_y * ds};
  const bool moved = (in.frame.flags & (frame_flag::kChanged | frame_flag::kParentChanged)) != 0;
  if (drawn_scaled(record) || moved) {
    snap_with_snapper(px, in, fraction, own_box, record, p);
    return;
  }
  const SnapHint* hint = record.snap_hint ? &*record.snap_hint : nullptr;
  const PixelSnap snap = pixel_snap_rect(as_snap_edges(p.edges), {0, 0}, {0, 0}, fraction, hint);
  p.edges = {snap.rect[0], snap.rect[1], snap.rect[2], snap.rect[3]};
  p.snapped = true;
  if (own_box) {
    record.snap_hint = snap.own;
  } else {
    record.snap_hint.reset();
  }
}

}  // namespace

float loop_opacity(const PaintCx& px, const RetainedNode& node) {
  return loop_opacity_of(px, node, running_loop(px, node));
}

float state_opacity_term(const PaintCx& px, const RetainedNode& node, float parent_hover) {
  return state_opacity_of(px, node, opacity_pair(px, node), parent_hover);
}

float handed_hover(const PaintCx& px, const RetainedNode& node, float parent_hover) {
  return hover_handed(px, node, parent_hover);
}

bool draws_own_box(const PaintCx& px, std::uint32_t index) {
  const RetainedNode& node = px.tree.nodes[index];
  if (has_background(px, node)) return true;
  if (!node.decor) return false;
  const Decor& d = **node.decor;
  const std::optional<Color> border =
      px.motion.scene.color(node.node_id, prop_of(MotionChannel::BorderColor));
  return d.color_c.a > 0.0f || (d.border_width > 0.0f && border.value_or(d.border_color).a > 0.0f);
}

namespace {

// A growing row moves with the animated heights above it, and is drawn at
// its own, the row extent; -1 for any other node. While no row grows, the
// lists hold their defaults: read for every node, they would take a line
// of the cache for every few.
[[gnu::always_inline]] inline float place_in_growth(const GrowthPaint& growth, std::uint32_t index,
                                                    PaintRecord& record) {
  if (growth.at_defaults) return -1.0f;
  record.offset_y += growth.row_shift[index];
  record.origin_y += growth.row_shift[index];
  return growth.row_extent[index];
}

// Every step of a placement before the pixel snap, which gives the row
// extent it is drawn at; stops at an anchor that hides the node.
float place_unsnapped(const PaintCx& px, std::uint32_t index, const FrameRecord& frame,
                      const GrowthPaint& growth, PaintRecord& record, NodePlacement& p) {
  const RetainedNode& node = px.tree.nodes[index];
  const float extent = place_in_growth(growth, index, record);
  const float height = extent >= 0.0f ? extent : frame.height;
  place_by_anchor(px, index, record, p);
  if (p.suppressed) return extent;
  place_sticky(px, index, frame, height, record, p);
  const LoopState* loop = running_loop(px, node);
  const float looped_scale = loop_scale(px, node, loop);
  place_opacity(px, node, frame, loop, record, p);
  place_scale(px, node, frame, looped_scale, record, p);
  place_raster_mode(px, node, frame, looped_scale, record);
  p.margin = 3.0f * record.blur * px.metrics.scale_factor + shadow_reach(px, node, record.scale);
  p.edges =
      placed_edges(px, node, record, Rect{frame.x, frame.y, frame.width, frame.height}, height);
  return extent;
}

// Whether the node's placement needs none of its steps its own records
// ask for: its records ask for none (`placed_plain_of`), no loop runs on
// it, and no stick is set by its path.
bool placed_plain(const PaintCx& px, const FarPassAsk& pass, const RetainedNode& node) {
  if (node.placed_plain == 0) return false;
  if (pass.records_alone) return true;
  const StickyState& sticky = px.scroll.sticky;
  return (!sticky.on || sticky.overrides.empty()) && running_loop(px, node) == nullptr;
}

// Whether a node unscaled in its element and its frame, with no scale
// settling in the pass, changes scale this step: its scale track moves,
// or it enters or leaves, which no node does while all are present.
[[gnu::always_inline]] inline bool unscaled_scale_changing(const PaintCx& px,
                                                           const FarPassAsk& pass,
                                                           const RetainedNode& node) {
  if (px.motion.scene.store().owner_is_moving(node.node_id))
    return scale_changing(px, node, false, 1.0f);
  return !pass.all_present && presence_moving(px, node.node_id);
}

// `place_scale` and `place_raster_mode` for a node that nothing scales of
// its own (unscaled in its element and its frame, pressed to no scale, and
// with no scale settling in the pass) and that runs no loop: its record
// keeps its parent's scale, and only a track or presence that moves its
// scale asks whether a state track scales it.
[[gnu::always_inline]] inline void place_unscaled(const PaintCx& px, const FarPassAsk& pass,
                                                  const RetainedNode& node,
                                                  const FrameRecord& frame, PaintRecord& record,
                                                  NodePlacement& p) {
  p.own_scale = 1.0f;
  record.blur = frame.blur * record.scale + record.blur;
  if (unscaled_scale_changing(px, pass, node))
    record.raster_mode = changing_raster_mode(scale_tracked(px.tree, node), record.raster_mode);
}

// `place_unsnapped` for a node that is `placed_plain`, unscaled in its
// element and frame, in a pass where no scale settles: with no loop, no
// opacity pair, no hover group, no wash and no shadow, its opacity is its
// frame's, and it grows no margin beyond its blur's.
void place_plain_unsnapped(const PaintCx& px, const FarPassAsk& pass, std::uint32_t index,
                           const FrameRecord& frame, const GrowthPaint& growth, PaintRecord& record,
                           NodePlacement& p) {
  const RetainedNode& node = px.tree.nodes[index];
  const float extent = place_in_growth(growth, index, record);
  const float height = extent >= 0.0f ? extent : frame.height;
  p.inherited = record.opacity[0];
  p.node_opacity = frame.opacity;
  p.composed = base::clamp01(p.inherited * p.node_opacity);
  record.layer_opacity = base::clamp01(record.layer_opacity * frame.opacity);
  if (has_background(px, node))
    record.hover = presence(px.motion.scene, node.node_id, prop_of(MotionChannel::Hover));
  if (pass.press_unscaled) {
    place_unscaled(px, pass, node, frame, record, p);
  } else {
    place_scale(px, node, frame, 1.0f, record, p);
    place_raster_mode(px, node, frame, 1.0f, record);
  }
  p.margin = 3.0f * record.blur * px.metrics.scale_factor;
  p.edges =
      placed_edges(px, node, record, Rect{frame.x, frame.y, frame.width, frame.height}, height);
}

}  // namespace

NodePlacement place_node(const PaintCx& px, std::uint32_t index, const FrameRecord& frame,
                         const Vec4& clip, const GrowthPaint& growth, PaintRecord& record) {
  NodePlacement p;
  const float extent = place_unsnapped(px, index, frame, growth, record, p);
  if (p.suppressed) return p;
  snap_node(px, {index, frame, clip, extent}, record, p);
  return p;
}

FarPassAsk far_pass_ask(const PaintCx& px) {
  const StickyState& sticky = px.scroll.sticky;
  return {.scale_settles = !px.paint.scale_settle.empty(),
          .press_unscaled = !px.motion.scene.channel_in_use(prop_of(MotionChannel::PressScale)),
          .records_alone = (!sticky.on || sticky.overrides.empty()) && px.paint.loops.loops.empty(),
          .all_present = presence_all_present(px.motion, px.paint.exit_cache)};
}

bool place_far_node(const PaintCx& px, const FarPassAsk& pass, std::uint32_t index,
                    const FrameRecord& frame, const Vec4& clip, const GrowthPaint& growth,
                    PaintRecord& record, NodePlacement& p) {
  const RetainedNode& node = px.tree.nodes[index];
  // An anchor is looked up, and a scale of the node's own settles in the
  // pass's table: both write what a second placement would read.
  if (node.anchor() != nullptr || node.scale != 1.0f || node.scale_animated ||
      frame.scale_x != 1.0f || pass.scale_settles) {
    return false;
  }
  if (placed_plain(px, pass, node)) {
    place_plain_unsnapped(px, pass, index, frame, growth, record, p);
  } else {
    place_unsnapped(px, index, frame, growth, record, p);
  }
  const float ds = px.metrics.scale_factor;
  if (p.stuck || record.in_cache_layer != 0 ||
      near_view(p.edges, clip, px.metrics.logical_width * ds, px.metrics.logical_height * ds,
                p.margin)) {
    return false;
  }
  // Out of the snap's reach, as the test above found: the node keeps its
  // drawn edges and hands its children no snap to align to.
  mark_unsnapped(px, index, frame, record);
  record.snap_hint.reset();
  return true;
}

}  // namespace tarn
