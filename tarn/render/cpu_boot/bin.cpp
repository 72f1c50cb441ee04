/*
 * Prepares a list of painted records for the CPU rasteriser: it plans the layer scopes, finds
 * where big boxes show one flat colour, and hashes records and bins. plan_layers comes first,
 * because instance_signature mixes each scope's finished bounds and mode into the hashes of its
 * opening and closing records. bin_hash then folds those signatures together per bin, but puts a
 * box's fill hash in place of its signature where the flat part covers the whole bin. The geometry
 * behind that choice is solid_span, which solid rows of boxes and of rounded clips share. No state
 * is kept between calls.
 */
#include "tarn/render/cpu_boot/bin.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/fatal.h"
#include "base/fx_hash.h"
#include "base/int_math.h"
#include "tarn-core/geometry_ops.h"
#include "tarn-core/instance_views.h"

namespace tarn {
namespace {

// Length of side a continuous corner takes up, as a multiple of its radius. Such corners carry a
// negative radius, see corner_extent.
constexpr float kContinuousExtent = 1.5286648f;

bool is_unbounded(const Vec4& clip) {
  return clip == kUnboundedClip;
}

// An infinite or NaN coordinate gives a NaN difference, fails the comparison and so counts as not
// whole.
bool near_whole(float v) {
  return std::fabs(v - std::round(v)) <= 0.001f;
}

Vec4 unite(const Vec4& a, const Vec4& b) {
  return Vec4{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w)};
}

// Written as a negation so that a NaN edge makes the rectangle empty.
bool float_empty(const Vec4& r) {
  return !(r.x < r.z && r.y < r.w);
}

// The float rectangle a record can draw, for the content bounds of a layer.
Vec4 content_bounds(const Instance& r) {
  const std::optional<InstanceKind> kind = kind_of(r);
  // One pixel of margin, widened below by what the kind spreads past its rect: a box of softness 2
  // gets 1 + 2 · 2 = 5 pixels a side.
  float outset = 1.0f;
  if (kind == InstanceKind::Box) outset = 1.0f + 2.0f * BoxView{r}.softness();
  if (kind == InstanceKind::VerticalGradient)
    outset = 1.0f + 2.0f * VerticalGradientView{r}.softness();
  if (kind == InstanceKind::DashedBorder) outset = 1.0f + 2.0f * DashedBorderView{r}.softness();
  if (kind == InstanceKind::GradientStop) outset = 1.0f + 2.0f * GradientStopView{r}.softness();
  if (kind == InstanceKind::Shadow) outset = 1.0f + 3.0f * ShadowView{r}.sigma();
  if (kind == InstanceKind::Effect) outset = 1.0f + EffectView{r}.scaled_value();
  if (kind == InstanceKind::Glyph) {
    const GlyphView glyph{r};
    // The rotated bounds replace the whole computation; neither outset nor band applies to them.
    if (glyph.rotation() != 0.0f) return rotated_rect_bounds_centered(r.rect, glyph.rotation());
    outset = 0.0f;
  }
  Vec4 b{r.rect.x - outset, r.rect.y - outset, r.rect.x + r.rect.z + outset,
         r.rect.y + r.rect.w + outset};
  // Band edges are offsets from the rect's origin. The outer max keeps an end from falling before
  // its start: a rect at x 10, 20 wide, with a band of 40..50 ends as 50..50, which plan_layers
  // drops as empty.
  std::optional<BandWindow> band;
  if (kind == InstanceKind::Box) band = BoxView{r}.band();
  if (kind == InstanceKind::Shadow) band = ShadowView{r}.band();
  if (band) {
    b.x = std::max(b.x, r.rect.x + band->x0);
    b.y = std::max(b.y, r.rect.y + band->y0);
    b.z = std::max(std::min(b.z, r.rect.x + band->x1), b.x);
    b.w = std::max(std::min(b.w, r.rect.y + band->y1), b.y);
  }
  return b;
}

// A scope whose end has not been reached yet. `content` starts as the opening record's rect and
// grows with what is drawn inside; `clip` is the opening record's own clip, `inherited` the
// intersection of those of the scopes around it. A `fixed` scope takes its bounds from its rect
// alone, so its content is never grown.
struct OpenScope {
  uint32_t record = 0;
  Vec4 content;
  Vec4 clip;
  Vec4 inherited;
  bool fixed = false;
};

bool clip_is_pixel_exact(const Instance& r) {
  if (is_unbounded(r.clip)) return true;
  return r.fade.x == 0 && r.fade.y == 0 && r.fade.z == 0 && near_whole(r.clip.x) &&
         near_whole(r.clip.y) && near_whole(r.clip.z) && near_whole(r.clip.w);
}

// Order matters: zero opacity or a skipped parent wins over all else, so a hidden scope hides the
// scopes nested in it, and a fixed scope gets a real layer even at full opacity. ClipOnly is left
// for scopes whose clip cuts at whole pixels and which have no blending, fade or hole of their
// own. The parent's mode is the one from its opening; close_scope may still turn it to Skip later.
LayerMode opening_mode(const Instance& r, const LayerRecord* parent, bool fixed) {
  const float o = std::clamp(r.fill.w, 0.0f, 1.0f);
  if (o == 0.0f || (parent != nullptr && parent->mode == LayerMode::Skip)) return LayerMode::Skip;
  if (fixed) return LayerMode::Layer;
  const bool additive = LayerView{r}.additive();
  const bool parent_additive = parent != nullptr && parent->additive;
  if (o == 1.0f && !additive && !parent_additive && r.fade.w == 0 && clip_is_pixel_exact(r) &&
      LayerView{r}.hole().w == 0.0f)
    return LayerMode::ClipOnly;
  return LayerMode::Layer;
}

// Rounds outwards so that partly covered pixels stay in. The casts saturate because the floats may
// lie beyond int32_t, and each empty result becomes the same value, so empty layers compare and
// hash alike.
PixelBounds to_pixels(const Vec4& b) {
  const PixelBounds p{base::saturating_cast<int32_t>(std::floor(b.x)),
                      base::saturating_cast<int32_t>(std::floor(b.y)),
                      base::saturating_cast<int32_t>(std::ceil(b.z)),
                      base::saturating_cast<int32_t>(std::ceil(b.w))};
  return p.empty() ? PixelBounds{} : p;
}

void close_scope(LayerPlan& plan, std::vector<OpenScope>& stack, uint32_t index, uint32_t width,
                 uint32_t height, std::span<const Instance> instances) {
  // A copy, since the pop on the next line destroys the original.
  const OpenScope scope = stack.back();
  stack.pop_back();
  LayerRecord& layer = plan.layers[scope.record];
  layer.close = index;
  plan.scope_of[index] = scope.record;
  const Vec4 frame{0, 0, static_cast<float>(width), static_cast<float>(height)};
  Vec4 b;
  // A fixed scope keeps the bounds of its whole rect within the frame even where clips cut into
  // it, so a moving clip does not change the layer's size. The clips only decide whether it is
  // skipped outright.
  if (scope.fixed) {
    const Instance& r = instances[layer.open];
    const Vec4 own{r.rect.x, r.rect.y, r.rect.x + r.rect.z, r.rect.y + r.rect.w};
    b = intersect(Vec4{std::floor(own.x), std::floor(own.y), std::ceil(own.z), std::ceil(own.w)},
                  frame);
    if (float_empty(intersect(intersect(own, scope.clip), scope.inherited)))
      layer.mode = LayerMode::Skip;
  } else {
    const Vec4 cut =
        intersect(intersect(intersect(scope.content, scope.clip), scope.inherited), frame);
    b = Vec4{std::floor(cut.x), std::floor(cut.y), std::ceil(cut.z), std::ceil(cut.w)};
  }
  layer.bounds = to_pixels(b);
  if (layer.bounds.empty()) layer.mode = LayerMode::Skip;
  // The parent grows by the child's final pixel bounds, not by its raw content, so the child's
  // clips are already applied. Empty bounds must stay out: unite does not test for emptiness and
  // would stretch the parent towards them.
  if (!stack.empty() && !stack.back().fixed && !layer.bounds.empty()) {
    const PixelBounds& p = layer.bounds;
    stack.back().content =
        unite(stack.back().content, Vec4{float(p.x0), float(p.y0), float(p.x1), float(p.y1)});
  }
}

// Length of side the corner takes up. With half 40, radius 10 gives 10 and radius -10 gives about
// 15.3; a NaN radius takes the full half. The cap applies before the factor, so a continuous
// corner can exceed half.
float corner_extent(float r, float half) {
  if (std::isnan(r)) return half;
  return r >= 0.0f ? std::min(r, half) : kContinuousExtent * std::min(-r, half);
}

// How far in from its side the solid part of a row `c` inside the shape's
// top or bottom edge starts, beside a corner of radius r. Inside a circular
// corner that is the chord of the arc drawn `inset` further in, shortened
// by `slack` so that the shader's rounding cannot reach past it; without
// `chord`, the whole corner square is left out.
float solid_side_inset(float r, float g, float c, float inset, float slack, bool chord) {
  const float extent = corner_extent(r, g);
  if (!(c < extent)) return inset;
  if (chord && r >= 0.0f) {
    // With radius 10, c 4, inset 0.5 and slack 0.01: dy is 6, t is 9.49, and the row is solid from
    // 10 - sqrt(90.06 - 36), about 2.65. At c 0.5, dy is 9.5 and the row misses the shrunken arc,
    // so the full corner square of 10 is left out.
    const float dy = extent - c;
    const float t = extent - inset - slack;
    if (t > dy) return extent - std::sqrt(t * t - dy * dy);
  }
  return std::max(extent, inset);
}

// Goes eight bytes at a time through memcpy, so the data needs no alignment; a shorter tail is
// padded with zero bytes.
uint64_t hash_words(uint64_t h, const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t at = 0; at < bytes; at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, p + at, std::min<size_t>(8, bytes - at));
    h = base::fx_add(h, word);
  }
  return h;
}

// Each coordinate passes through uint32_t before widening; otherwise the sign bits of a negative x
// would spill into the half that holds y.
uint64_t bounds_words(uint64_t h, const PixelBounds& b) {
  const uint64_t first = static_cast<uint32_t>(b.x0) | uint64_t{static_cast<uint32_t>(b.y0)} << 32;
  const uint64_t second = static_cast<uint32_t>(b.x1) | uint64_t{static_cast<uint32_t>(b.y1)} << 32;
  return base::fx_add(base::fx_add(h, first), second);
}

// Hashes just the texels that the record's uv selects, so a change elsewhere in the store leaves
// the signature alone.
uint64_t image_hash(uint64_t h, const Instance& r, const ImageRowSpan& span) {
  const ImageStore& store = span.store;
  const auto to_u64 = [](float v) { return base::saturating_cast<uint64_t>(v); };
  const uint64_t x = to_u64(r.uv.x);
  const uint64_t texels = to_u64(r.uv.z);
  const uint64_t y0 = to_u64(r.uv.y);
  const uint64_t rows = to_u64(r.uv.w);
  // Counts y - y0 instead of comparing with y0 + rows, which could wrap after the saturating
  // casts. The first row outside the store ends the loop and keeps the hash so far.
  for (uint64_t y = y0; y - y0 < rows; ++y) {
    if (y >= store.rows || x + texels > store.stride) break;
    const uint64_t at = (y * store.stride + x) * 4;
    if (at + texels * 4 > store.pixels.size()) break;
    h = hash_words(h, store.pixels.data() + at, texels * 4);
  }
  return h;
}

// Widened to int64_t because the bin is unsigned: a bound of -1 compared directly with a uint32_t
// would turn into a huge number.
bool rect_inside(const PixelRect& bin, const PixelBounds& b) {
  return int64_t{b.x0} <= bin.x0 && int64_t{b.y0} <= bin.y0 && int64_t{b.x1} >= bin.x1 &&
         int64_t{b.y1} >= bin.y1;
}

bool rect_inside(const PixelRect& bin, const Vec4& r) {
  return r.x <= float(bin.x0) && r.y <= float(bin.y0) && r.z >= float(bin.x1) &&
         r.w >= float(bin.y1);
}

}  // namespace

// In a grid 20 bins across, bin 39 is column 19 of row 1: x from 1216, y from 32. In a frame 1270
// wide its right end is cut from 1280 to 1270.
PixelRect bin_rect(uint32_t bin, uint32_t across, uint32_t width, uint32_t height) {
  const uint32_t x0 = (bin % across) * kBinWidth;
  const uint32_t y0 = (bin / across) * kBinHeight;
  return PixelRect{x0, y0, std::min(x0 + kBinWidth, width), std::min(y0 + kBinHeight, height)};
}

// One pass in paint order with a stack of open scopes. A layer is appended when it opens, so
// parents precede their children in `layers`; its bounds are only known once its end is met.
LayerPlan plan_layers(std::span<const Instance> instances, uint32_t width, uint32_t height) {
  LayerPlan plan;
  plan.scope_of.assign(instances.size(), kNoLayer);
  std::vector<OpenScope> stack;
  for (uint32_t i = 0; i < instances.size(); ++i) {
    const Instance& r = instances[i];
    const std::optional<InstanceKind> kind = kind_of(r);
    if (kind == InstanceKind::Layer) {
      // Points into a vector that the push_back below may reallocate, so it must not be used after
      // that.
      const LayerRecord* parent = stack.empty() ? nullptr : &plan.layers[stack.back().record];
      const LayerView view{r};
      const bool fixed = view.cache_mark();
      LayerRecord layer;
      layer.open = i;
      layer.additive = view.additive();
      layer.mode = opening_mode(r, parent, fixed);
      if (!fixed) layer.hole = view.hole();
      const Vec4 inherited =
          stack.empty() ? kUnboundedClip : intersect(stack.back().clip, stack.back().inherited);
      // The index the new layer will have, taken before it is appended.
      plan.scope_of[i] = static_cast<uint32_t>(plan.layers.size());
      stack.push_back(OpenScope{static_cast<uint32_t>(plan.layers.size()),
                                Vec4{r.rect.x, r.rect.y, r.rect.x + r.rect.z, r.rect.y + r.rect.w},
                                r.clip, inherited, fixed});
      plan.layers.push_back(layer);
    } else if (kind == InstanceKind::ScopeEnd) {
      // Paint closes every scope it opens; a list that does not is a paint
      // bug, and drawing it anyway would hide what went wrong.
      if (stack.empty()) base::fatal("unbalanced layer end");
      close_scope(plan, stack, i, width, height, instances);
    } else if (!stack.empty() && !stack.back().fixed) {
      // Only the innermost scope grows here; outer scopes receive the result when close_scope
      // runs.
      const Vec4 b = intersect(content_bounds(r), r.clip);
      if (!float_empty(b)) stack.back().content = unite(stack.back().content, b);
    }
  }
  if (!stack.empty()) base::fatal("unclosed layer scope");
  return plan;
}

// Per-side borders move the rect itself to the border's inner edge, so the inset stays free of the
// border width. A uniform border keeps the outer rect and deepens the inset instead: softness 0
// and border 2 give 2.5.
InteriorShape box_interior_shape(const Instance& r) {
  const BoxView box{r};
  InteriorShape shape;
  shape.inset = std::max(box.softness(), 0.5f);
  shape.rect = Vec4{r.rect.x, r.rect.y, r.rect.x + r.rect.z, r.rect.y + r.rect.w};
  shape.radii = {r.radii.x, r.radii.y, r.radii.z, r.radii.w};
  if (box.border_width() > 0.0f && box.has_side_widths()) {
    const InnerShape inner =
        border_inner_shape(box, {r.rect.x + r.rect.z / 2.0f, r.rect.y + r.rect.w / 2.0f},
                           {r.rect.z / 2.0f, r.rect.w / 2.0f});
    shape.rect = Vec4{inner.centre.x - inner.half.x, inner.centre.y - inner.half.y,
                      inner.centre.x + inner.half.x, inner.centre.y + inner.half.y};
    shape.radii = inner.radii;
    return shape;
  }
  if (box.border_width() > 0.0f) shape.inset += box.border_width();
  shape.chord_corners = true;
  return shape;
}

std::optional<SolidInterior> solid_interior(const Instance& r, uint32_t index) {
  // The negated comparisons also turn away NaN sizes.
  if (kind_of(r) != InstanceKind::Box || !(r.rect.z >= 64.0f) || !(r.rect.w >= 32.0f))
    return std::nullopt;
  SolidInterior solid;
  solid.instance = index;
  solid.shape = box_interior_shape(r);
  solid.clip = decode_clip(r, ClipStops{});
  const std::array<float, 4> in = clip_insets(solid.clip);
  float c = 1.0f;
  if (solid.clip.rounded) {
    float m = 0.0f;
    for (float v : solid.clip.radii)
      m = std::max(m, std::fabs(v));
    c += m;
  }
  float max_radius = 0.0f;
  for (float v : solid.shape.radii)
    max_radius = std::max(max_radius, std::fabs(v));
  const float d = max_radius + solid.shape.inset + 1.0f;
  const Vec4& s = solid.shape.rect;
  // A cautious rectangle that leaves out whole corner squares; covers_rect handles bins reaching
  // into corners. A 200 × 100 box at the origin with radius 8, no border or softness and a distant
  // clip has d 9.5 and so 9.5..190.5 by 9.5..90.5. Large radii can invert it, and then no bin fits
  // inside.
  solid.interior = Vec4{std::max(solid.clip.rect.x + in[0] + c, s.x + d),
                        std::max(solid.clip.rect.y + in[1] + c, s.y + d),
                        std::min(solid.clip.rect.z - in[2] - c, s.z - d),
                        std::min(solid.clip.rect.w - in[3] - c, s.w - d)};
  uint64_t fill_words[2];
  std::memcpy(fill_words, &r.fill, sizeof fill_words);
  solid.fill_hash = base::fx_add(base::fx_add(0x5A5A, fill_words[0]), fill_words[1]);
  return solid;
}

// Radii run clockwise from the top left, so a row in the upper half uses 0 and 1, one in the lower
// half 3 and 2. The pair {1, 0} stands for an empty row.
std::pair<float, float> solid_span(const InteriorShape& shape, float y) {
  const Vec4& r = shape.rect;
  const float e = shape.inset;
  if (y - r.y < e || r.w - y < e) return {1.0f, 0.0f};
  const float g = std::min(r.z - r.x, r.w - r.y) / 2.0f;
  const bool upper = y < (r.y + r.w) / 2.0f;
  const float c = std::min(y - r.y, r.w - y);
  const float slack = rounding_slack(r);
  const bool chord = shape.chord_corners;
  const float left =
      r.x + solid_side_inset(upper ? shape.radii[0] : shape.radii[3], g, c, e, slack, chord);
  const float right =
      r.z - solid_side_inset(upper ? shape.radii[1] : shape.radii[2], g, c, e, slack, chord);
  return {left, right};
}

// Coordinates up to 2500 give 0.01 + 0.01 = 0.02 pixels.
float rounding_slack(const Vec4& rect) {
  const float magnitude =
      std::max({std::fabs(rect.x), std::fabs(rect.y), std::fabs(rect.z), std::fabs(rect.w)});
  return 0.01f + 4e-6f * magnitude;
}

// Keeps a reference, so the clip must outlive this object, and must not change, as the insets are
// read only here.
ClipSolidRows::ClipSolidRows(const ClipRecord& clip) : clip_(clip), insets_(clip_insets(clip)) {}

std::pair<float, float> ClipSolidRows::at(float y) const {
  const std::array<float, 4>& in = insets_;
  if (!(clip_.rect.y + in[1] <= y && y <= clip_.rect.w - in[3])) return {1.0f, 0.0f};
  float left = clip_.rect.x + in[0];
  float right = clip_.rect.z - in[2];
  if (clip_.rounded) {
    // A rounded clip is treated as a shape of its own, and its solid span then narrows the one
    // left by the fade insets.
    const InteriorShape shape{clip_.rect, clip_.radii, 0.5f, true};
    const auto [l, r] = solid_span(shape, y);
    left = std::max(left, l);
    right = std::min(right, r);
  }
  return {left, right};
}

// Testing the first and last row centres is enough: solid spans only narrow towards the top and
// bottom edges, so no row between is narrower than both ends allow.
bool covers_rect(const InteriorShape& shape, const ClipRecord& clip, const PixelRect& rect) {
  const ClipSolidRows clip_rows(clip);
  for (const float y : {float(rect.y0) + 0.5f, float(rect.y1) - 0.5f}) {
    const auto [sl, sr] = solid_span(shape, y);
    const auto [cl, cr] = clip_rows.at(y);
    if (!(float(rect.x0) + 0.5f >= std::max(sl, cl) && float(rect.x1) - 0.5f <= std::min(sr, cr)))
      return false;
  }
  return true;
}

// Starts from the record's raw bytes and adds what they cannot show: its clipped bounds, the
// planned extent and mode of its layer, the atlas generation for glyphs and the texels for images.
// A layer's extent depends on its content, so it can change while the opening record stays the
// same.
uint64_t instance_signature(std::span<const Instance> instances, uint32_t index,
                            std::span<const PixelBounds> bounds, const LayerPlan& plan,
                            const SignatureSources& sources) {
  const Instance& r = instances[index];
  uint64_t h = hash_words(0, &r, sizeof r);
  h = bounds_words(h, bounds[index]);
  const std::optional<InstanceKind> kind = kind_of(r);
  if ((kind == InstanceKind::Layer || kind == InstanceKind::ScopeEnd) &&
      plan.scope_of[index] != kNoLayer) {
    const LayerRecord& layer = plan.layers[plan.scope_of[index]];
    h = bounds_words(h, layer.bounds);
    h = base::fx_add(h, static_cast<uint64_t>(layer.mode));
  }
  if (kind == InstanceKind::Glyph) h = base::fx_add(h, sources.atlas_generation);
  if (kind == InstanceKind::Image) {
    const uint64_t image = base::saturating_cast<uint64_t>(ImageView{r}.image());
    if (image < sources.images.size()) h = image_hash(h, r, sources.images[image]);
  }
  return h;
}

uint64_t bin_hash(const FrameSeed& seed, const BinLayout& layout, uint32_t bin, uint32_t width,
                  uint32_t height, std::span<const uint64_t> signatures,
                  std::span<const SolidInterior> solids) {
  uint64_t h = base::fx_add(base::fx_add(0, seed.lo), seed.hi);
  h = base::fx_add(h, layout.cover_bin[bin]);
  h = base::fx_add(h, layout.backdrop_bin[bin]);
  const PixelRect rect = bin_rect(bin, layout.across, width, height);
  for (const uint32_t index : layout.bin_entries(bin)) {
    // The binary search needs `solids` in ascending order of instance.
    const auto solid =
        std::lower_bound(solids.begin(), solids.end(), index,
                         [](const SolidInterior& s, uint32_t i) { return s.instance < i; });
    // The bin must lie within the record's clipped bounds as well as its flat part. The cheap
    // rectangle test runs first, the row test only when it fails. A box that moves while still
    // covering the bin thus adds the same value as before.
    if (solid != solids.end() && solid->instance == index &&
        rect_inside(rect, layout.bounds[index]) &&
        (rect_inside(rect, solid->interior) || covers_rect(solid->shape, solid->clip, rect))) {
      h = base::fx_add(h, solid->fill_hash);
    } else {
      h = base::fx_add(h, signatures[index]);
    }
  }
  return h;
}

}  // namespace tarn
