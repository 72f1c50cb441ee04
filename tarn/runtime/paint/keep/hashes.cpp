#include "tarn/runtime/paint/keep/keep.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "tarn-motion/scene/scene.h"
#include "tarn-text/context.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/content/content_color.h"
#include "tarn/runtime/paint/keep/node_keys.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/plain_records.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/window_link/window_state.h"

namespace tarn {

namespace {

std::uint64_t float_word(float v) {
  return std::bit_cast<std::uint32_t>(v);
}

static_assert(std::endian::native == std::endian::little,
              "a word read from two floats in memory holds the first in its low half");

// The float pair word `PaintSignature::add` makes of the two floats at
// `offset` in `object`, read at once.
template <class T>
std::uint64_t float_pair_at(const T& object, std::size_t offset) {
  static_assert(std::is_standard_layout_v<T>);
  std::uint64_t word = 0;
  std::memcpy(&word, reinterpret_cast<const std::byte*>(&object) + offset, sizeof word);
  return word;
}

// The words of an aggregate of floats alone, in order.
template <class T>
void add_float_words(PaintSignature& s, const T& floats) {
  static_assert(sizeof(T) % sizeof(std::uint64_t) == 0);
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    (s.add(float_pair_at(floats, K * sizeof(std::uint64_t))), ...);
  }
  (std::make_index_sequence<sizeof(T) / sizeof(std::uint64_t)>{});
}

// Two floats a word: the hash's steps depend on each other, so half as
// many steps take about half the time.
std::uint64_t add_floats(std::uint64_t h, std::initializer_list<float> values) {
  const float* v = values.begin();
  const std::size_t n = values.size();
  std::size_t i = 0;
  for (; i + 1 < n; i += 2)
    h = base::fx_add(h, float_word(v[i]) | float_word(v[i + 1]) << 32);
  if (i < n) h = base::fx_add(h, float_word(v[i]));
  return h;
}

std::uint64_t add_color(std::uint64_t h, const std::optional<Color>& c) {
  if (!c) return base::fx_add(h, 0);
  static_assert(sizeof(Color) == 4 * sizeof(float) && offsetof(Color, g) == sizeof(float) &&
                offsetof(Color, b) == 2 * sizeof(float));
  h = base::fx_add(base::fx_add(h, 1), float_pair_at(*c, 0));
  return base::fx_add(h, float_pair_at(*c, 2 * sizeof(float)));
}

// The live colour and geometry of the node's first four shadows.
std::uint64_t add_shadow_tracks(std::uint64_t h, const PaintCx& px, const RetainedNode& node) {
  const std::size_t shadows =
      node.visual ? std::min<std::size_t>((*node.visual)->shadows.size(), 4) : 0;
  for (std::uint16_t i = 0; i < shadows; ++i) {
    h = add_color(h, px.motion.scene.color(node.node_id, prop_of(MotionChannel::ShadowColor, i)));
    const std::optional<Rect> r =
        px.motion.scene.frame_rect(node.node_id, prop_of(MotionChannel::Shadow, i));
    h = base::fx_add(h, r ? 1 : 0);
    if (r) h = add_floats(h, {r->x, r->y, r->width, r->height});
  }
  return h;
}

// A decoration's hover and press fills, and a press wash, are drawn at the
// strengths of the node's hover and press presences, which its paint
// record does not carry. The node answers where the flatten found none:
// its records are long out of the cache.
std::uint64_t add_state_presences(std::uint64_t h, const Scene& scene, const RetainedNode& node) {
  if (node.presence_plain != 0 || !draws_at_presences(node)) return h;
  for (const MotionChannel channel : {MotionChannel::Hover, MotionChannel::Press}) {
    const std::optional<std::array<float, 2>> v = scene.value(node.node_id, prop_of(channel));
    h = base::fx_add(h, v ? std::uint64_t{1} << 32 | float_word((*v)[0]) : 0);
  }
  return h;
}

}  // namespace

// The paint signature of a node's paint record: what its records depend on
// beyond the node itself.
// The words `PaintSignature::add` would make of each group, read from the
// record in place: a copy of every group into an array and a loop over it
// cost each node's hash more than the hashing.
std::uint64_t paint_record_hash(const PaintRecord& r) {
  // The pairs below read each first float and the one after it.
  static_assert(offsetof(PaintRecord, layer_opacity) ==
                    offsetof(PaintRecord, first_child_opacity) + sizeof(float) &&
                offsetof(PaintRecord, blur) == offsetof(PaintRecord, scale) + sizeof(float) &&
                offsetof(PaintRecord, scale_shift_y) ==
                    offsetof(PaintRecord, scale_shift_x) + sizeof(float) &&
                offsetof(PaintRecord, origin_y) == offsetof(PaintRecord, origin_x) + sizeof(float));
  PaintSignature s;
  add_float_words(s, r.clip.current);
  add_float_words(s, r.clip.visible);
  s.group(r.clip.rounded.has_value());
  if (r.clip.rounded) add_float_words(s, *r.clip.rounded);
  add_float_words(s, r.opacity);
  s.add(float_pair_at(r, offsetof(PaintRecord, first_child_opacity)));
  s.add(float_pair_at(r, offsetof(PaintRecord, scale)));
  s.add(float_pair_at(r, offsetof(PaintRecord, scale_shift_x)));
  s.add(float_pair_at(r, offsetof(PaintRecord, origin_x)));
  // The record holds the vertical offset first; the hash takes the
  // horizontal one first, and the hover alone.
  s.add(std::uint64_t{std::bit_cast<std::uint32_t>(r.offset_x)} |
        std::uint64_t{std::bit_cast<std::uint32_t>(r.offset_y)} << 32);
  s.add(r.hover);
  // The words packed side by side, for the same reason as the floats.
  s.add(std::uint64_t{r.owner} | std::uint64_t{r.rotation} << 32);
  s.add(std::uint64_t{r.in_cache_layer} | std::uint64_t{r.skip} << 8 |
        std::uint64_t{r.hidden} << 16 | std::uint64_t{r.raster_mode} << 24 |
        std::uint64_t{r.unsnapped} << 32);
  s.group(r.snap_hint.has_value());
  if (r.snap_hint) s.add(r.snap_hint->quantised).add(r.snap_hint->snapped);
  return paint_signature(s);
}

std::uint64_t keep_frame_key(const PaintCx& px) {
  std::uint64_t h = base::fx_hash(float_word(px.metrics.scale_factor),
                                  float_word(px.metrics.logical_width * px.metrics.scale_factor),
                                  float_word(px.metrics.logical_height * px.metrics.scale_factor),
                                  static_cast<std::uint64_t>(px.paint.srgb_colors),
                                  px.motion.reduced_motion, px.paint.pass.owner_tags ? 1 : 0,
                                  px.text->atlas.generation, px.tree.paint_order.empty() ? 0 : 1);
  // The render mode decides how every glyph rasterises, so a new one
  // leaves no text's records as they were.
  h = base::fx_add(h, std::to_underlying(px.text->effective_render_mode()));
  h = base::fx_add(h, std::hash<std::string>{}(px.focus.focused_key.value_or("")));
  h = base::fx_hash(h, px.focus.focused_key ? 1 : 0, px.focus.focus_visible);
  for (const Color& accent : px.window.accents)
    h = add_color(h, accent);
  // A contrast theme changes the focus ring's colour.
  if (px.window.contrast_palette) h = add_color(h, px.window.contrast_palette->highlight);
  return h;
}

// The scene hash runs two chains, joined at the end: each step of a chain
// waits on the one before, and the hash of every node a first pass
// decides would wait on one chain of all its words.
std::uint64_t keep_node_scene_hash(const PaintCx& px, std::uint32_t index) {
  const RetainedNode& node = px.tree.nodes[index];
  // The record is read in place: a copy of it a node is most of the cost
  // of this hash.
  const Scene& scene = px.motion.scene;
  const std::uint32_t slot = scene.slot_of(node.node_id);
  const std::optional<FrameRecord>* record = slot == kNone ? nullptr : &scene.node(slot).record;
  const FrameRecord* f = record != nullptr && *record ? &**record : nullptr;
  // The frame record's words, its rest and the node's presences and
  // shadows in one chain; the other words of the record, then the
  // colours, in the other.
  std::uint64_t h = base::fx_add(0, f != nullptr ? 1 : 0);
  std::uint64_t g = 0;
  if (f) {
    // The floats two a word as `add_floats` pairs them, those side by side
    // in the record read at once.
    static_assert(
        offsetof(FrameRecord, y) == offsetof(FrameRecord, x) + sizeof(float) &&
        offsetof(FrameRecord, height) == offsetof(FrameRecord, width) + sizeof(float) &&
        offsetof(FrameRecord, scale_x) == offsetof(FrameRecord, opacity) + sizeof(float) &&
        offsetof(FrameRecord, rotation) == offsetof(FrameRecord, scale_y) + sizeof(float));
    h = base::fx_add(h, float_pair_at(*f, offsetof(FrameRecord, x)));
    g = base::fx_add(g, float_pair_at(*f, offsetof(FrameRecord, width)));
    h = base::fx_add(h, float_pair_at(*f, offsetof(FrameRecord, opacity)));
    g = base::fx_add(g, float_pair_at(*f, offsetof(FrameRecord, scale_y)));
    h = base::fx_add(h, float_word(f->blur) | float_word(f->radii[0]) << 32);
    g = base::fx_add(g, float_pair_at(f->radii, sizeof(float)));
    h = base::fx_add(h, float_word(f->radii[3]));
    g = base::fx_add(g, f->flags);
    // Where a moving node comes to rest decides how near the pixel snap
    // places it to whole pixels, and so where its text's glyphs fall and
    // which masks they take: a goal that moves while the record stands
    // (a spring that has not stepped yet) places the node anew.
    const RestingRecord& rest = scene.resting(slot);
    h = base::fx_add(h, rest.in_motion ? 1 : 0);
    if (rest.in_motion)
      h = add_floats(h, {rest.rect.x, rest.rect.y, rest.rect.width, rest.rect.height});
  }
  const auto color = [&](PropId p) {
    return slot == kNone ? std::nullopt : scene.color_at(slot, node.node_id, p);
  };
  g = add_color(g, color(prop_of(MotionChannel::FillColor)));
  g = add_color(g, color(prop_of(MotionChannel::BorderColor)));
  if (node.text) g = add_color(g, color(kContentColorChannel));
  h = add_state_presences(h, scene, node);
  h = add_shadow_tracks(h, px, node);
  return base::fx_add(h, g);
}

}  // namespace tarn
