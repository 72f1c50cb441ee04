/*
 * Combines an element's declared decorations with the live values in the scene and the focus
 * record. Shadows pass through one helper both for drawing and for measuring their reach, so the
 * two agree on the geometry. State layers and rings are worked out afresh on each call, and
 * nothing is cached here.
 */
#include "tarn/runtime/paint/node_decoration.h"

#include <algorithm>

#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/paint/build/primitives/focus_ring.h"
#include "tarn/runtime/paint/build/primitives/shadow.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/window_link/window_state.h"

namespace tarn {

namespace {

// Index `at` doubles as the channel number, so a shadow's place in the element's list decides
// which tracks drive it.
constexpr std::size_t kAnimatedShadows = 4;

// The shadow at `at`, with the colour and geometry of its tracks while
// those are live; only the first four have tracks.
Shadow live_shadow(const Scene& scene, std::uint64_t node_id, Shadow s, std::size_t at) {
  if (at >= kAnimatedShadows) return s;
  const auto channel = static_cast<std::uint16_t>(at);
  if (const std::optional<Color> c =
          scene.color(node_id, prop_of(MotionChannel::ShadowColor, channel))) {
    s.color = *c;
  }
  // The track packs a shadow into a rectangle: x and y are the offset, width the blur and height
  // the spread. Colour and geometry are looked up separately, so either can be live without the
  // other.
  const std::optional<Rect> g = scene.frame_rect(node_id, prop_of(MotionChannel::Shadow, channel));
  if (!g) return s;
  s.offset_x = g->x;
  s.offset_y = g->y;
  // An animation that overshoots could take the blur below zero, hence the floor; the spread is
  // passed on as it is, negative or not.
  s.blur = std::max(g->width, 0.0f);
  s.spread = g->height;
  return s;
}

// A presence channel's value, 0 without one.
float presence(const Scene& scene, std::uint64_t node_id, std::uint16_t channel) {
  const auto value = scene.value(node_id, channel);
  return value ? std::clamp((*value)[0], 0.0f, 1.0f) : 0.0f;
}

}  // namespace

// `out` is emptied first, so a caller can reuse one vector; `own` must not view that same vector.
void live_shadows(const Scene& scene, std::uint64_t node_id, std::span<const Shadow> own,
                  std::vector<Shadow>& out) {
  out.clear();
  for (std::size_t i = 0; i < own.size(); ++i)
    out.push_back(live_shadow(scene, node_id, own[i], i));
}

float live_shadow_reach(const Scene& scene, std::uint64_t node_id, std::span<const Shadow> own,
                        float device_scale, float paint_scale) {
  // Starting from zero keeps the reach from going negative when there are no shadows or they stay
  // within the box.
  float reach = 0.0f;
  for (std::size_t i = 0; i < own.size(); ++i) {
    const Shadow s = live_shadow(scene, node_id, own[i], i);
    reach = std::max(reach, outer_shadow_reach(s, device_scale * paint_scale, device_scale));
  }
  return reach;
}

// The returned span points into `out`, which must outlive it. Its three slots match the three
// possible layers: focus, hover and press.
std::span<const StateLayer> node_state_layers(const Scene& scene, const FocusRecord& focus,
                                              const RetainedNode& node,
                                              std::array<StateLayer, 3>& out) {
  std::size_t n = 0;
  const Behaviour* behaviour = behaviour_of(node);
  // An unset `focused_key` compares unequal to the path, so no focus fill is added without a
  // focused element.
  if (behaviour != nullptr && behaviour->focus_fill && focus.focus_visible != 0 &&
      focus.focused_key == node.path) {
    out[n++] = {*behaviour->focus_fill, 1.0f};
  }
  if (node.decor) {
    const Decor& decor = **node.decor;
    const float hover = presence(scene, node.node_id, prop_of(MotionChannel::Hover));
    // A layer with no strength or a fully transparent fill is left out, so the span may be empty.
    if (hover > 0.0f && decor.hover_fill.a > 0.0f) out[n++] = {decor.hover_fill, hover};
    const float press = presence(scene, node.node_id, prop_of(MotionChannel::Press));
    if (press > 0.0f && decor.press_fill.a > 0.0f) out[n++] = {decor.press_fill, press};
  }
  return std::span<const StateLayer>(out.data(), n);
}

// Gathers the node's own facts and the window's focus facts separately and leaves the decision to
// `choose_ring`. `index` is not checked and must be within the tree's nodes; an empty
// `default_ring` equals no index.
std::optional<RingStyle> node_ring(const PaintCx& px, std::uint32_t index,
                                   std::optional<std::uint32_t> default_ring) {
  const RetainedNode& node = px.tree.nodes[index];
  const NodeRing ring{.path = node.path,
                      .behaviour = behaviour_of(node),
                      .default_ring = default_ring == index,
                      .shows_focus_ring = shows_focus_ring(px.tree.nodes, px.focus, index, false),
                      .outline = std::nullopt};
  RingFocus focus;
  if (px.focus.focused_key) focus.focused_path = *px.focus.focused_key;
  focus.visible = px.focus.focus_visible != 0;
  focus.within_visible = focus.visible;
  // A contrast theme marks focus in its highlight colour.
  const Color color = px.window.contrast_palette ? px.window.contrast_palette->highlight
                                                 : px.window.focus_ring_color;
  return choose_ring(ring, focus, theme_default_ring(color));
}

}  // namespace tarn
