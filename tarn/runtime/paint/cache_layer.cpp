/*
 * Lets a subtree's picture be kept between frames and replaced by a single composite record while
 * it is unchanged. analyse_cache_layers runs before the walk and sums up each subtree; then
 * candidate decides whether a node gets a layer, begin chooses between reuse and recording, and
 * close finishes the matching scope. They share the cache_layers table and the layer_registry,
 * both keyed by node id, and a running count of draw items. An entry's bounds are relative to the
 * layer's origin, so a layer can move without being recorded again.
 */
#include "tarn/runtime/paint/cache_layer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "base/fatal.h"
#include "base/fx_hash.h"
#include "tarn-motion/scene/scene.h"
#include "tarn-text/context.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/clip.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/display_list.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/turn.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

namespace {

// Scales closer than this count as equal; it also serves as the smallest divisor when a scale
// ratio is formed.
constexpr float kScaleSlack = 1e-4f;
// How long a scale must hold still, in the units of motion.time, before a layer is recorded at it.
constexpr double kSettleTime = 0.1;
// Longest side of a layer in device pixels; exactly 4096 is still accepted.
constexpr float kLargestLayer = 4096.0f;

// Hashes the exact bits, so 0.0 and -0.0 count as different values.
std::uint64_t word(float v) {
  return std::bit_cast<std::uint32_t>(v);
}

std::uint64_t add_string(std::uint64_t h, std::string_view s) {
  for (const char c : s)
    h = base::fx_add(h, static_cast<unsigned char>(c));
  // The closing 0xff, a byte that UTF-8 text never contains, marks where the string ends, so it
  // cannot run into what is hashed next.
  return base::fx_add(h, 0xff);
}

std::uint64_t channel_word(const PaintCx& px, std::uint64_t id, PropId channel) {
  const auto v = px.motion.scene.value(id, channel);
  // A channel without a value hashes like one resting at 0.0, so its first appearance at rest
  // changes nothing.
  return v ? word((*v)[0]) : 0;
}

bool has_cache_layer(const RetainedNode& n) {
  return n.visual && (*n.visual)->cache_layer != 0;
}

// The frame-wide inputs that change how a subtree paints without changing
// the subtree.
std::uint64_t environment_key(const PaintCx& px) {
  std::uint64_t h = 0;
  // The flag keeps "no focused key" apart from a focused key that is empty.
  h = base::fx_add(h, px.focus.focused_key ? 1 : 0);
  if (px.focus.focused_key) h = add_string(h, *px.focus.focused_key);
  h = base::fx_hash(h, px.focus.focus_visible, px.text->effective_render_mode(),
                    static_cast<std::uint64_t>(px.paint.srgb_colors),
                    word(px.metrics.scale_factor));
  const std::uint64_t sum = 0;
  return std::rotl(~((std::rotl(h, 5) ^ sum) * 0x290cd139c9fc0547ull) + 1, 5);
}

// Whether the node's picture can change from frame to frame without a
// commit.
bool node_live(const PaintCx& px, std::uint32_t i) {
  const RetainedNode& n = px.tree.nodes[i];
  if (px.motion.scene.store().owner_visual_moving(n.node_id, px.motion.reduced_motion != 0,
                                                  px.paint.loops)) {
    return true;
  }
  if (node_in_exit(px.tree, px.motion, px.paint, i)) return true;
  // A node with an edit field is live whether or not it has focus, which keeps each enclosing
  // cache layer from being used.
  if (n.semantics && (*n.semantics)->edit_field) return true;
  if (n.text && (*n.text)->extras && (*(*n.text)->extras)->live_text) return true;
  return false;
}

bool has_links(const RetainedNode& n) {
  return n.text && (*n.text)->extras && !(*(*n.text)->extras)->links.empty();
}

// The values the node paints from that the subtree's records do not name.
std::uint64_t value_hash(const PaintCx& px, const RetainedNode& n) {
  const bool fill = n.decor && ((*n.decor)->fill_color.a > 0.0f || (*n.decor)->color_c.a > 0.0f);
  // Without a visible fill or links the hover and press channels are left out, so their changes do
  // not force a new recording.
  if (!fill && !has_links(n)) return 0;
  // The node id goes in because these hashes are added up per subtree: the same hover value moving
  // from one node to another must still change the sum.
  return base::fx_hash(n.node_id, channel_word(px, n.node_id, prop_of(MotionChannel::Hover)),
                       channel_word(px, n.node_id, prop_of(MotionChannel::Press)),
                       channel_word(px, n.node_id, prop_of(MotionChannel::PressScale)));
}

// A 64-bit value as four exact 16-bit parts, low first.
Vec4 parts(std::uint64_t v) {
  // A float holds integers up to 2^24 exactly, so 16 bits survive the conversion:
  // 0x0001000200030004 becomes {4, 3, 2, 1}.
  const auto part = [v](int k) { return static_cast<float>((v >> (16 * k)) & 0xffff); };
  return {part(0), part(1), part(2), part(3)};
}

// Rounds to 1/64 pixel, which hides float noise from the hash: 10.3 becomes 659, and so does
// 10.301.
std::int64_t sixty_fourths(float v) {
  return static_cast<std::int64_t>(std::round(static_cast<double>(v) * 64.0));
}

std::uint64_t add_edge(std::uint64_t h, float v, float origin) {
  // Huge edges stand for "no clip" and are hashed as they are; taken relative to the origin, they
  // could change whenever the layer moves.
  if (std::fabs(v) >= 1e6f) return base::fx_add(h, word(v));
  return base::fx_add(h, static_cast<std::uint64_t>(sixty_fourths(v - origin)));
}

std::uint64_t add_vec(std::uint64_t h, const Vec4& v) {
  return base::fx_hash(h, word(v.x), word(v.y), word(v.z), word(v.w));
}

// How far a record's drawing may reach beyond its rectangle.
float reach(const Instance& r) {
  const std::optional<InstanceKind> kind = kind_of(r);
  if (!kind) return 1.0f;
  switch (*kind) {
    case InstanceKind::Box:
    case InstanceKind::VerticalGradient:
    case InstanceKind::DashedBorder:
    case InstanceKind::GradientStop:
      return 1.0f + 2.0f * r.params.z;
    case InstanceKind::Shadow:
      // A shadow spreads three times params.z beyond its rectangle, plus one pixel: 8 gives 25.
      return 1.0f + 3.0f * r.params.z;
    case InstanceKind::Effect:
      return 1.0f + r.params.z;
    case InstanceKind::Glyph:
      return 0.0f;
    default:
      return 1.0f;
  }
}

// Bounds are left, top, right and bottom edges, not a size. They start inside out so that the
// first visible record replaces them through min and max.
struct ContentSummary {
  Vec4 bounds{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
              -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  std::uint64_t hash = 0;
};

// The bounds of the records after the composite, each cut by its own
// clip, and a hash of everything they draw relative to the layer origin.
ContentSummary summarise(const DisplayList& list, const CacheScope& scope, std::uint64_t seed) {
  ContentSummary s;
  s.hash = seed;
  const float ox = scope.origin.x;
  const float oy = scope.origin.y;
  for (std::size_t k = scope.opening + 1; k < list.instances.size(); ++k) {
    const Instance& r = list.instances[k];
    const float m = reach(r);
    const Vec4 grown{r.rect.x - m, r.rect.y - m, r.rect.x + r.rect.z + m, r.rect.y + r.rect.w + m};
    const Vec4 cut = cut_clip(grown, r.clip);
    // A record clipped away entirely does not widen the bounds, but it still enters the hash
    // below.
    if (!clip_empty(cut)) {
      s.bounds = {std::min(s.bounds.x, cut.x), std::min(s.bounds.y, cut.y),
                  std::max(s.bounds.z, cut.z), std::max(s.bounds.w, cut.w)};
    }
    std::uint64_t h = s.hash;
    // Positions are taken relative to the origin: x 110 in a layer at 100 and x 60 in a layer at
    // 50 both hash as 640, so moving the layer keeps its hash.
    h = base::fx_hash(h, static_cast<std::uint64_t>(sixty_fourths(r.rect.x - ox)),
                      static_cast<std::uint64_t>(sixty_fourths(r.rect.y - oy)),
                      static_cast<std::uint64_t>(sixty_fourths(r.rect.z)),
                      static_cast<std::uint64_t>(sixty_fourths(r.rect.w)));
    h = add_vec(add_vec(add_vec(add_vec(add_vec(h, r.radii), r.fill), r.border), r.params), r.uv);
    h = add_edge(add_edge(add_edge(add_edge(h, r.clip.x, ox), r.clip.y, oy), r.clip.z, ox),
                 r.clip.w, oy);
    s.hash = base::fx_hash(h, r.fade.x, r.fade.y, r.fade.z, r.fade.w);
  }
  return s;
}

void end_scope(DisplayList& list, std::size_t opening) {
  list.instances.push_back(scope_end_record());
  // spring_ids runs parallel to the instances but may be shorter; the closing record repeats the
  // opening's id to keep the two in step.
  if (opening < list.spring_ids.size()) list.spring_ids.push_back(list.spring_ids[opening]);
}

// Turns the group's composite into a cached one: the rectangle takes the edges as position and
// size, and radii and uv carry the key and content hash as 16-bit parts.
void mark_composite(Instance& composite, const Vec4& edges, std::uint64_t key, std::uint64_t hash) {
  composite.rect = {edges.x, edges.y, edges.z - edges.x, edges.w - edges.y};
  composite.params.w = 1.0f;
  composite.radii = parts(key);
  composite.uv = parts(hash);
}

}  // namespace

void analyse_cache_layers(const PaintCx& px, CacheAnalysis& out) {
  const std::size_t n = px.tree.nodes.size();
  out.any = px.tree.summary.cache_layers;
  // The vectors keep their old contents here, so check `any` before reading them.
  if (!out.any) return;
  out.env_key = environment_key(px);
  out.scope.assign(n, 0);
  out.live.assign(n, 0);
  out.content.assign(n, 0);
  out.hash.assign(n, 0);
  // Going forward works because a parent comes before its children in the node list, so its scope
  // is already known.
  for (std::size_t i = 0; i < n; ++i) {
    const RetainedNode& node = px.tree.nodes[i];
    out.scope[i] = has_cache_layer(node) || (node.parent && out.scope[*node.parent] != 0) ? 1 : 0;
  }
  // Going backward, a node's descendants have all been added before its own totals pass to its
  // parent. The totals stop at the first parent outside a layer, which this loop skips.
  for (std::size_t i = n; i-- > 0;) {
    if (out.scope[i] == 0) continue;
    const RetainedNode& node = px.tree.nodes[i];
    const auto index = static_cast<std::uint32_t>(i);
    if (node_live(px, index)) out.live[i] = 1;
    if (has_links(node)) out.content[i] = 1;
    out.hash[i] += value_hash(px, node);
    if (!node.parent) continue;
    const std::uint32_t p = *node.parent;
    out.hash[p] += out.hash[i];
    // An on-top child makes its parent live, though not itself, so a layer around it is not used.
    out.live[p] |= out.live[i] | ((node.el_flags & El::kOnTop) != 0 ? 1 : 0);
    out.content[p] |= out.content[i];
  }
}

CacheCandidate PendingCacheLayer::candidate(const CacheAnalysis& analysis, const CacheNode& node,
                                            float window_width, float window_height) {
  CacheCandidate c;
  CacheLayerTable& table = px_.paint.pass.cache_layers;
  const auto found = table.find(node.id);
  CacheLayerEntry* entry = found == table.end() ? nullptr : &found->second;
  if (analysis.live[node.index] != 0) {
    // The entry is only marked invalid, not erased: its bounds and scales still serve later
    // frames, while begin refuses to reuse it.
    if (entry != nullptr) entry->valid = false;
    return c;
  }
  const float s = node.scale * px_.metrics.scale_factor;
  // Handles a scale that changes across commits. With a layer made at 1.0, a scale of 1.5 first
  // seen at time 10.0 is drawn without a layer, and still is at 10.06; at 10.12 it has settled and
  // the layer can be recorded anew.
  if (entry != nullptr && entry->generation != px_.commit.generation &&
      std::fabs(s - entry->layer_scale) > kScaleSlack) {
    double settle = std::numeric_limits<double>::infinity();
    if (std::fabs(s - entry->seen_scale) > kScaleSlack) {
      entry->scaling = true;
      entry->seen_scale = s;
      entry->scaled_at = px_.motion.time;
      settle = 0.0;
    } else if (entry->scaling) {
      settle = px_.motion.time - entry->scaled_at;
    }
    if (settle < kSettleTime) {
      entry->valid = false;
      return c;
    }
  }
  const Vec4& e = node.edges;
  // Written as negated comparisons so that NaN opacity or edges are turned down too.
  if (!(node.opacity > 0.001f) || node.rotated || !(e.z > e.x) || !(e.w > e.y)) return c;
  Vec4 bounds = e;
  if (entry != nullptr) {
    // Stored bounds belong to the scale they were recorded at. Recorded at 1 with a left edge of
    // -4, they reach to -8 at scale 2, so content spilling out of the node still counts as in
    // view.
    const float r = s / std::max(entry->layer_scale, kScaleSlack);
    bounds = {e.x + entry->bounds.x * r, e.y + entry->bounds.y * r, e.x + entry->bounds.z * r,
              e.y + entry->bounds.w * r};
  }
  if (node.turn != nullptr) bounds = rotated_rect_bounds(*node.turn, bounds);
  const float m = node.margin;
  const Vec4 area{std::max(node.clip.x, 0.0f) - m, std::max(node.clip.y, 0.0f) - m,
                  std::min(node.clip.z, window_width) + m,
                  std::min(node.clip.w, window_height) + m};
  // Bounds that just touch the widened view count as visible.
  if (!(bounds.z >= area.x && bounds.x <= area.z && bounds.w >= area.y && bounds.y <= area.w)) {
    c.out_of_view = true;
    return c;
  }
  // When a side is too long, both flags stay false and the subtree is drawn without a cache layer.
  c.cached = std::ceil(e.z - e.x) <= kLargestLayer && std::ceil(e.w - e.y) <= kLargestLayer;
  return c;
}

bool PendingCacheLayer::begin(const CacheAnalysis& analysis, const CacheNode& node,
                              float parent_hover, const LayerScope& opened) {
  const float s = node.scale * px_.metrics.scale_factor;
  CacheScope scope;
  scope.node = node.index;
  scope.key = node.id;
  scope.opening = opened.opening;
  scope.surfaces_before = opened.surfaces_before;
  scope.origin = {node.edges.x, node.edges.y, node.edges.z - node.edges.x,
                  node.edges.w - node.edges.y};
  scope.content_key =
      base::fx_hash(analysis.hash[node.index] ^ analysis.env_key, word(parent_hover));
  scope.layer_scale = s;
  scope.window_scale = px_.metrics.scale_factor;
  scope.seen_scale = s;
  const CacheLayerTable& table = px_.paint.pass.cache_layers;
  const auto found = table.find(node.id);
  bool reuse = false;
  if (found != table.end()) {
    const CacheLayerEntry& entry = found->second;
    const LayerCacheRegistry& registry = px_.paint.pass.layer_registry;
    const auto kept = registry.find(node.id);
    // The table alone is not enough: the registry must still hold this layer under the same
    // content hash.
    const bool hit = kept != registry.end() && kept->second == entry.content_hash;
    const bool same = entry.generation == px_.commit.generation;
    const bool changed = std::fabs(s - entry.layer_scale) > kScaleSlack;
    const bool window_same =
        std::fabs(px_.metrics.scale_factor - entry.window_scale) <= kScaleSlack;
    const bool urgent = (px_.commit.frame_flags & kUrgentCommit) != 0;
    // A new window scale or an urgent commit starts the scale tracking afresh, so the kept picture
    // is not stretched to bridge the change.
    if (!window_same || urgent) {
      scope.scaled_at = entry.scaled_at;
    } else if (std::fabs(s - entry.seen_scale) > kScaleSlack) {
      scope.scaling = true;
      scope.scaled_at = px_.motion.time;
    } else {
      scope.scaling = entry.scaling;
      scope.seen_scale = entry.seen_scale;
      scope.scaled_at = entry.scaled_at;
    }
    bool eligible = false;
    // A scale moving within one commit stretches the kept picture instead of recording every
    // frame. If it last moved at time 5.0, the layer is still reused at 5.05 but recorded sharply
    // at 5.12.
    if (window_same && !urgent && hit && same && changed) {
      const bool settling = px_.motion.time - scope.scaled_at < kSettleTime;
      eligible = entry.valid && settling;
    } else {
      eligible = same && !changed && hit && entry.valid;
    }
    // Reuse also needs the same painted values, focus, render settings and parent hover; a subtree
    // with links is recorded every time.
    reuse = eligible && entry.content_key == scope.content_key && analysis.content[node.index] == 0;
    if (reuse) scope.count = entry.count;
  }
  scope.reuse = reuse;
  // When recording, count holds the counter's starting value so that closing can take the
  // difference: 40 here and 55 at the close make 15 items.
  if (!reuse) scope.count = draw_items_;
  scope_ = scope;
  return reuse;
}

bool PendingCacheLayer::close(DisplayList& list, const LayerScope& scope) {
  // The opening index tells the layer's own scope from groups nested in it; for those the caller
  // gets false and must close them itself.
  if (!scope_ || scope_->opening != scope.opening) return false;
  if (scope_->reuse) {
    close_reused(list);
  } else {
    close_recorded(list, scope);
  }
  scope_.reset();
  return true;
}

void PendingCacheLayer::close_reused(DisplayList& list) {
  const CacheScope& scope = *scope_;
  CacheLayerTable& table = px_.paint.pass.cache_layers;
  const auto found = table.find(scope.key);
  // begin chose reuse because of this entry, so nothing may erase it before the scope closes.
  if (found == table.end()) base::fatal("elided cache entry");
  CacheLayerEntry& entry = found->second;
  entry.scaling = scope.scaling;
  entry.seen_scale = scope.seen_scale;
  entry.scaled_at = scope.scaled_at;
  // Within the slack the ratio is exactly 1, so tiny drift cannot push an edge over to the next
  // pixel.
  const float r = std::fabs(scope.layer_scale - entry.layer_scale) <= kScaleSlack
                      ? 1.0f
                      : scope.layer_scale / std::max(entry.layer_scale, kScaleSlack);
  const float ox = scope.origin.x;
  const float oy = scope.origin.y;
  // Rounds outward to whole pixels: a span from -2 to 102 at ratio 1.1 and origin 10.5 runs from
  // 8.3 to 122.7 and becomes 8 to 123.
  const Vec4 edges{std::floor(entry.bounds.x * r + ox), std::floor(entry.bounds.y * r + oy),
                   std::ceil(entry.bounds.z * r + ox), std::ceil(entry.bounds.w * r + oy)};
  mark_composite(list.instances[scope.opening],
                 {edges.x, edges.y, std::max(edges.z, edges.x), std::max(edges.w, edges.y)},
                 scope.key, entry.content_hash);
  // The skipped subtree still adds its recorded items, so the total matches a full walk.
  draw_items_ += entry.count;
  end_scope(list, scope.opening);
}

void PendingCacheLayer::close_recorded(DisplayList& list, const LayerScope& scope) {
  const CacheScope& cache = *scope_;
  CacheLayerTable& table = px_.paint.pass.cache_layers;
  LayerCacheRegistry& registry = px_.paint.pass.layer_registry;
  const auto drop = [&] {
    table.erase(cache.key);
    registry.erase(cache.key);
  };
  const bool surfaces = list.surfaces.size() > cache.surfaces_before;
  // Only the composite itself is there, so the subtree drew nothing: the composite is taken back
  // and the layer forgotten.
  if (list.instances.size() == cache.opening + 1 && !surfaces) {
    list.instances.pop_back();
    if (cache.opening < list.spring_ids.size()) list.spring_ids.resize(cache.opening);
    drop();
    return;
  }
  Instance& composite = list.instances[cache.opening];
  const float blur = std::clamp(composite.params.z, 0.0f, 64.0f);
  // The seed holds what shapes the picture but is not in the records. The origin's width and
  // height go in but not its position, so a moved layer keeps its hash.
  const std::uint64_t seed =
      base::fx_hash(cache.key, word(composite.params.z),
                    2u * std::to_underlying(px_.text->effective_render_mode()) +
                        (px_.paint.srgb_colors == SrgbColors::On ? 1u : 0u),
                    word(cache.layer_scale), word(cache.origin.z), word(cache.origin.w));
  const ContentSummary content = summarise(list, cache, seed);
  // Leaves room for the blur to spread: a blur of 4 adds 12 pixels on each side.
  const float m = std::ceil(3.0f * blur);
  const Vec4 edges{std::floor(content.bounds.x - m), std::floor(content.bounds.y - m),
                   std::ceil(content.bounds.z + m), std::ceil(content.bounds.w + m)};
  // Content may spill far beyond the node's edges, so the size candidate accepted is checked
  // again; a layer too large is closed as an ordinary group.
  if (edges.z - edges.x > kLargestLayer || edges.w - edges.y > kLargestLayer) {
    drop();
    end_layer(list.instances, list.spring_ids, list.surfaces, scope.opening, scope.surfaces_before);
    return;
  }
  // Keeps 0 out of the stored hashes.
  const std::uint64_t hash = content.hash == 0 ? 1 : content.hash;
  const auto kept = registry.find(cache.key);
  // Surfaces are not part of the content hash, so a layer holding one always counts as changed.
  const bool changed = surfaces || kept == registry.end() || kept->second != hash;
  const float ox = cache.origin.x;
  const float oy = cache.origin.y;
  table[cache.key] =
      CacheLayerEntry{.valid = true,
                      .content_key = cache.content_key,
                      .scaling = cache.scaling,
                      .seen_scale = cache.seen_scale,
                      .scaled_at = cache.scaled_at,
                      .content_hash = hash,
                      .bounds = {edges.x - ox, edges.y - oy, edges.z - ox, edges.w - oy},
                      .count = draw_items_ - cache.count,
                      .generation = px_.commit.generation,
                      .layer_scale = cache.layer_scale,
                      .window_scale = cache.window_scale};
  // The fresh records match the kept picture, so they are dropped and only the composite and its
  // end remain. The entry was still renewed above, which lets the next frame skip the walk.
  if (!changed) {
    list.instances.resize(cache.opening + 1);
    if (list.spring_ids.size() > cache.opening + 1) list.spring_ids.resize(cache.opening + 1);
  }
  mark_composite(list.instances[cache.opening], edges, cache.key, hash);
  end_scope(list, cache.opening);
}

}  // namespace tarn
