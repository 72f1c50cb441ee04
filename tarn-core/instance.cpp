/*
 * Packs clips and colours into the words of an instance record, decodes them again, and works out
 * which pixels a record can touch. The packers and decoders share one bit layout, so a change to
 * one side has to be made on the other. Pixel bounds start from the edges the record's kind draws,
 * then are cut by its clip and the target. Closing a layer looks at what was recorded since its
 * opening and either ends the scope with a record or removes the opening and hands its opacity and
 * clip to the single child.
 */
#include "tarn-core/instance.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "base/fatal.h"
#include "base/int_math.h"
#include "tarn-core/instance_views.h"

namespace tarn {
namespace {

// A fade width above this carries the stop tag: the width plus 2^17.
constexpr float kStopTag = 131072.0f;
// The largest finite half. Clamping to it keeps half_bits from rounding a wide fade up to
// infinity.
constexpr float kHalfMax = 65504.0f;
// The largest f32 below 2^65: an equal-radii word capped here never has
// bits 29 and 30 both set, so it cannot be read as the packed form.
constexpr float kRadiusCap = std::bit_cast<float>(0x5FFFFFFFu);
// Bits 29 and 30 set together mark four packed radii. Bit 28 then gives the step size, bit 31 the
// common sign, and bits 0 to 27 hold four 7-bit fields.
constexpr uint32_t kPackedMark = 0x60000000u;
constexpr uint32_t kCoarseBit = 0x10000000u;
constexpr uint32_t kContinuousBit = 0x80000000u;

// IEEE binary16 bits of a finite value within ±65504 (or NaN), rounded to
// nearest, ties to even.
uint16_t half_bits(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const auto sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
  uint32_t magnitude = bits & 0x7FFFFFFFu;
  if (magnitude > 0x7F800000u) {
    // All NaN payloads become one quiet NaN that keeps its sign.
    return static_cast<uint16_t>(sign | 0x7E00u);  // quiet NaN
  }
  if (magnitude < 0x38800000u) {
    // Below the smallest normal half: adding 0.5 leaves the float with a
    // unit in the last place of 2^-24, the half subnormal step, so the FPU
    // does the round-to-nearest-even and the low mantissa bits are the field.
    const float shifted = std::bit_cast<float>(magnitude) + 0.5f;
    return static_cast<uint16_t>(sign | (std::bit_cast<uint32_t>(shifted) - 0x3F000000u));
  }
  // Rebias the exponent, then round the 13 dropped mantissa bits to even.
  const uint32_t odd = (magnitude >> 13) & 1u;
  // Adding 0xFFF rounds up anything past the halfway point, and the odd bit tips an exact tie
  // towards the even neighbour. For 1.0f, 0x3F800000 becomes 0x07800FFF, and the shift leaves
  // 0x3C00.
  magnitude += (static_cast<uint32_t>(15 - 127) << 23) + 0xFFFu + odd;
  return static_cast<uint16_t>(sign | (magnitude >> 13));
}

// One edge's byte of fade.z: how far outside the hard edge the ramp starts,
// in 1/127 of the width, and the stop tag in bit 7.
uint32_t edge_offset_byte(float width, float inward, bool tagged) {
  // A width of 20 whose hard edge lies 5 inside gives a ratio of 0.25 and the byte 32, or 160 with
  // the tag. The width's sign is dropped here because its half carries it.
  uint32_t offset = 0;
  if (width != 0.0f && !std::isnan(width)) {
    const float ratio = inward / std::fabs(width);
    if (ratio > 0.0f) {  // also false for NaN
      offset = std::min(static_cast<uint32_t>(std::min(ratio, 1.0f) * 127.0f + 0.5f), 127u);
    }
  }
  return offset | (tagged ? 0x80u : 0u);
}

float srgb_encode(float x) {
  return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 0.41666666f) - 0.055f;
}

}  // namespace

// Puts the left and top widths into x, the right and bottom ones into y and an offset byte per
// edge into z. A lone left width of 10 makes x = 0x4900. The last word stays 0; decode_clip reads
// the corner radii from there.
UVec4 pack_clip_fade(const ClipFade& fade, const Vec4& clip) {
  // Most clips are hard: four widths of +0 pack to zero halves and offset
  // bytes whatever the clip, and most records take this word.
  if (std::bit_cast<std::array<uint32_t, 4>>(fade.widths) == std::array<uint32_t, 4>{}) return {};
  // How far each hard edge lies inside the edge its fade starts from.
  const std::array<float, 4> inward{clip.x - fade.starts[0], clip.y - fade.starts[1],
                                    fade.starts[2] - clip.z, fade.starts[3] - clip.w};
  std::array<uint32_t, 4> halves{};
  uint32_t offsets = 0;
  for (size_t i = 0; i < 4; ++i) {
    // A stored 131082 means a tagged width of 10. The tag must come off before the clamp, which
    // would otherwise turn the width into 65504.
    const bool tagged = fade.widths[i] > kStopTag;
    const float width = tagged ? fade.widths[i] - kStopTag : fade.widths[i];
    // std::clamp keeps a NaN, which half_bits stores as a NaN.
    halves[i] = half_bits(std::clamp(width, -kHalfMax, kHalfMax));
    offsets |= edge_offset_byte(width, inward[i], tagged) << (8 * i);
  }
  return UVec4{halves[0] | halves[1] << 16, halves[2] | halves[3] << 16, offsets, 0};
}

uint32_t pack_clip_radii(const Vec4& clip, const std::array<float, 4>& radii) {
  const float width = clip.z - clip.x;
  // A NaN side leaves the other side to set the limit; when both are NaN, the limit falls to 0 and
  // so do the radii.
  const float height = clip.w - clip.y;
  const float shorter = std::isnan(width)    ? height
                        : std::isnan(height) ? width
                                             : std::min(width, height);
  const float half_side = 0.5f * shorter;
  const float limit = std::isnan(half_side) ? 0.0f : std::max(half_side, 0.0f);

  std::array<float, 4> magnitudes{};
  std::array<float, 4> signed_radii{};
  bool any_negative = false;
  for (size_t i = 0; i < 4; ++i) {
    const float r = radii[i];
    // A radius is held to half the shorter side: 30 on a 100 × 40 clip becomes 20. A NaN radius
    // takes the limit itself.
    const float m = std::min(std::isnan(r) ? limit : std::min(limit, std::fabs(r)), kRadiusCap);
    magnitudes[i] = m;
    signed_radii[i] = r < 0.0f && m > 0.0f ? -m : m;
    any_negative = any_negative || signed_radii[i] < 0.0f;
  }

  const float first = signed_radii[0];
  // Equal radii are stored as the float's own bits, which keeps them exact; unequal ones are
  // rounded to a step. Zero becomes the word 0, which reads as square corners.
  if (first == signed_radii[1] && first == signed_radii[2] && first == signed_radii[3]) {
    return first == 0.0f ? 0u : std::bit_cast<uint32_t>(first);
  }

  // Half-pixel steps up to 63.5 px, two-pixel steps (saturating at 254 px)
  // beyond.
  const bool coarse = *std::max_element(magnitudes.begin(), magnitudes.end()) > 63.5f;
  const float scale = coarse ? 0.5f : 2.0f;
  // The packed form has one sign for all four corners, so a single negative radius makes them all
  // decode as negative.
  uint32_t word = kPackedMark | (coarse ? kCoarseBit : 0u) | (any_negative ? kContinuousBit : 0u);
  for (size_t i = 0; i < 4; ++i) {
    // Radii {4, 8, 0, 0} take half-pixel steps, giving fields 8 and 16 and the word 0x60000808. In
    // the coarse form, 100 px becomes field 50.
    const auto field = static_cast<uint32_t>(std::min(std::round(magnitudes[i] * scale), 127.0f));
    word |= field << (7 * i);
  }
  return word;
}

Vec4 srgb_encode_color(const Color& color, float opacity, bool encode) {
  float r = color.r;
  float g = color.g;
  float b = color.b;
  // Encoding comes before the multiplication by alpha: the curve is not linear, so encoding
  // premultiplied values would give other colours. The curve leaves alpha alone.
  if (encode) {
    r = srgb_encode(r);
    g = srgb_encode(g);
    b = srgb_encode(b);
  }
  const float k = color.a * opacity;
  return Vec4{r * k, g * k, b * k, k};
}

}  // namespace tarn

namespace tarn {
namespace {

// NaN-ignoring minimum and maximum: a NaN argument leaves the other.
float min_ignoring_nan(float a, float b) {
  return std::isnan(b) ? a : std::min(a, b);
}
float max_ignoring_nan(float a, float b) {
  return std::isnan(b) ? a : std::max(a, b);
}

}  // namespace

// Undoes half_bits: 0x4900 has exponent 18 and mantissa 0x100, which gives 10.0.
float half_bits_to_float(uint16_t bits) {
  const uint32_t sign = static_cast<uint32_t>(bits & 0x8000u) << 16;
  const uint32_t exponent = (bits >> 10) & 0x1Fu;
  const uint32_t mantissa = bits & 0x3FFu;
  // Exponent 0 covers zero and the subnormals, which have no implied leading one, so the value is
  // the mantissa times a fixed step.
  if (exponent == 0) {
    const float magnitude = static_cast<float>(mantissa) * 5.9604645e-8f;  // 2^-24
    return sign != 0 ? -magnitude : magnitude;
  }
  if (exponent == 31) return std::bit_cast<float>(sign | 0x7F800000u | (mantissa << 13));
  // The 112 is the difference between the two exponent biases, 127 - 15.
  return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

std::optional<InstanceKind> kind_of(const Instance& instance) {
  const float kind = instance.params.y;
  // The range test is written so that NaN fails it, and it has to pass before the cast, as
  // converting an out-of-range float to uint8_t is undefined. A fraction such as 2.5 names no
  // kind.
  if (!(kind >= 0.0f && kind <= 13.0f) || kind != std::floor(kind)) return std::nullopt;
  return static_cast<InstanceKind>(static_cast<uint8_t>(kind));
}

std::optional<InstanceView> view_of(const Instance& r) {
  const std::optional<InstanceKind> kind = kind_of(r);
  if (!kind) return std::nullopt;
  switch (*kind) {
    case InstanceKind::Box:
      return BoxView{r};
    case InstanceKind::Shadow:
      return ShadowView{r};
    case InstanceKind::Glyph:
      return GlyphView{r};
    case InstanceKind::InsetShadow:
      return InsetShadowView{r};
    case InstanceKind::VerticalGradient:
      return VerticalGradientView{r};
    case InstanceKind::Stroke:
      return StrokeView{r};
    case InstanceKind::Triangle:
      return TriangleView{r};
    case InstanceKind::Image:
      return ImageView{r};
    case InstanceKind::Layer:
      return LayerView{r};
    case InstanceKind::ScopeEnd:
      return ScopeEndView{r};
    case InstanceKind::DashedBorder:
      return DashedBorderView{r};
    case InstanceKind::GradientStop:
      return GradientStopView{r};
    case InstanceKind::Effect:
      return EffectView{r};
    case InstanceKind::BackdropBlur:
      return BackdropBlurView{r};
  }
  return std::nullopt;
}

Instance scope_end_record() {
  Instance end;
  end.params.y = static_cast<float>(InstanceKind::ScopeEnd);
  return end;
}

void append_kind_classes(std::vector<uint8_t>& classes, std::span<const Instance> instances) {
  classes.reserve(classes.size() + instances.size());
  for (const Instance& instance : instances) {
    const std::optional<InstanceKind> kind = kind_of(instance);
    // An unknown kind still appends a byte, so the new entries stay in step with the instances.
    classes.push_back(kind ? static_cast<uint8_t>(*kind) : kOtherKindClass);
  }
}

std::array<float, 4> decode_clip_radii(uint32_t word) {
  if (word == 0) return {};
  // Without both mark bits the word is a plain float shared by the four corners. The literals here
  // and below repeat the masks pack_clip_radii writes with.
  if ((word & 0x60000000u) != 0x60000000u) {
    const float r = std::bit_cast<float>(word);
    return {r, r, r, r};
  }
  // A field counts steps of 2 px or half a pixel, so 0x60000808 decodes to {4, 8, 0, 0}.
  const float unit = (word & 0x10000000u) != 0 ? 2.0f : 0.5f;
  const float sign = (word & 0x80000000u) != 0 ? -1.0f : 1.0f;
  std::array<float, 4> radii{};
  for (size_t i = 0; i < 4; ++i)
    radii[i] = sign * static_cast<float>((word >> (7 * i)) & 0x7Fu) * unit;
  return radii;
}

ClipRecord decode_clip(const Instance& r, ClipStops stops) {
  ClipRecord clip;
  clip.rect = r.clip;
  clip.rounded = r.fade.w != 0;
  clip.radii = decode_clip_radii(r.fade.w);
  clip.widths = {half_bits_to_float(static_cast<uint16_t>(r.fade.x & 0xFFFF)),
                 half_bits_to_float(static_cast<uint16_t>(r.fade.x >> 16)),
                 half_bits_to_float(static_cast<uint16_t>(r.fade.y & 0xFFFF)),
                 half_bits_to_float(static_cast<uint16_t>(r.fade.y >> 16))};
  for (size_t i = 0; i < 4; ++i) {
    const uint32_t byte = (r.fade.z >> (8 * i)) & 0xFFu;
    // Byte 127 means the ramp starts a full width outside the hard edge; 32 means about a quarter
    // of it.
    clip.offsets[i] = static_cast<float>(byte & 0x7Fu) / 127.0f;
    if ((byte & 0x80u) != 0) clip.stop_bits |= 1u << i;
  }
  // The stop words are read when at least one edge carries the tag; otherwise stop_t and stop_a
  // keep their defaults.
  if (clip.stop_bits != 0) {
    const auto field = [](uint32_t word, uint32_t shift) {
      // Stop values are stored in steps of 1/200, so byte 200 is 1.0 and byte 100 is 0.5.
      return static_cast<float>((word >> shift) & 0xFFu) / 200.0f;
    };
    // Positions and alphas alternate byte by byte: lo holds the first pair and the second
    // position, hi the second alpha and the third pair. The fourth stop is fixed at 1.
    clip.stop_t = {field(stops.lo, 0), field(stops.lo, 16), field(stops.hi, 8), 1.0f};
    clip.stop_a = {field(stops.lo, 8), field(stops.hi, 0), field(stops.hi, 16), 1.0f};
  }
  return clip;
}

// Takes edges and turns them about a pivot of the caller's choosing, unlike
// rotated_rect_bounds_centered, which takes a position with a size.
Vec4 rotated_rect_bounds(const Vec4& edges, float angle, float pivot_x, float pivot_y) {
  const float s = std::sin(angle);
  const float c = std::cos(angle);
  const std::array<std::array<float, 2>, 4> corners{
      {{edges.x, edges.y}, {edges.z, edges.y}, {edges.x, edges.w}, {edges.z, edges.w}}};
  // Starts inside out, so the first usable corner sets every edge. If no corner is usable it stays
  // that way, and the pixel bounds come out empty.
  Vec4 out{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const auto& [x, y] : corners) {
    const float dx = x - pivot_x;
    const float dy = y - pivot_y;
    const float tx = pivot_x + dx * c - dy * s;
    const float ty = pivot_y + dx * s + dy * c;
    out.x = min_ignoring_nan(out.x, tx);
    out.y = min_ignoring_nan(out.y, ty);
    out.z = max_ignoring_nan(out.z, tx);
    out.w = max_ignoring_nan(out.w, ty);
  }
  return out;
}

// Turns the rect about its own centre. A 40 × 10 rect at the origin, given a quarter turn, comes
// out about 10 × 40, with edges near (15, -15, 25, 25).
Vec4 rotated_rect_bounds_centered(const Vec4& rect, float angle) {
  const float c = std::fabs(std::cos(angle));
  const float s = std::fabs(std::sin(angle));
  const float w = rect.z * c + rect.w * s;
  const float h = rect.w * c + rect.z * s;
  const float x = rect.x + (rect.z - w) / 2.0f;
  const float y = rect.y + (rect.w - h) / 2.0f;
  return Vec4{x, y, x + w, y + h};
}

namespace {

Vec4 grown_by(const Instance& r, float outset) {
  return Vec4{r.rect.x - outset, r.rect.y - outset, r.rect.x + r.rect.z + outset,
              r.rect.y + r.rect.w + outset};
}

// A band draws only its window of the grown quad.
Vec4 cut_to_band(Vec4 grown, const Instance& r, const std::optional<BandWindow>& band) {
  if (!band) return grown;
  grown.x = std::max(grown.x, r.rect.x + band->x0);
  grown.y = std::max(grown.y, r.rect.y + band->y0);
  // The far edge is kept from falling before the near one, so a window outside the quad leaves an
  // area of no size instead of an inverted one.
  grown.z = std::max(std::min(grown.z, r.rect.x + band->x1), grown.x);
  grown.w = std::max(std::min(grown.w, r.rect.y + band->y1), grown.y);
  return grown;
}

// The edges (x0, y0, x1, y1) of what a record's kind draws: its rect grown
// by the kind's quad margin; none for the kinds that cover no pixels. A
// params.y that names no kind is bounded as a box below the drawn kinds,
// so a tolerant renderer that reads it as a near kind loses no damage.
std::optional<Vec4> drawn_edges(const Instance& r) {
  const std::optional<InstanceKind> kind = kind_of(r);
  if (!kind) {
    if (r.params.y > 11.5f) return std::nullopt;
    return grown_by(r, 1.0f + 2.0f * r.params.z);
  }
  switch (*kind) {
    case InstanceKind::Box: {
      const BoxView box{r};
      // A softness of 4 widens the box by 9 px on each side before the band cuts it.
      return cut_to_band(grown_by(r, 1.0f + 2.0f * box.softness()), r, box.band());
    }
    case InstanceKind::Shadow: {
      // The blur reaches three sigmas out, plus the one-pixel margin: a sigma of 10 grows the rect
      // by 31.
      const ShadowView shadow{r};
      return cut_to_band(grown_by(r, 1.0f + 3.0f * shadow.sigma()), r, shadow.band());
    }
    case InstanceKind::Glyph: {
      const GlyphView glyph{r};
      // An upright glyph draws its rect and no more. A turned one has slanted edges, and gets a
      // pixel on each side.
      if (glyph.rotation() == 0.0f) return grown_by(r, 0.0f);
      const Vec4 turned = rotated_rect_bounds_centered(r.rect, glyph.rotation());
      return Vec4{turned.x - 1.0f, turned.y - 1.0f, turned.z + 1.0f, turned.w + 1.0f};
    }
    case InstanceKind::InsetShadow:
    case InstanceKind::Stroke:
    case InstanceKind::Triangle:
    case InstanceKind::Image:
      return grown_by(r, 1.0f);
    case InstanceKind::Layer: {
      const LayerView layer{r};
      // The margin is added before the turn, so it goes round with the quad; adding it afterwards
      // would give other bounds.
      const Vec4 grown = grown_by(r, 1.0f);
      if (layer.rotation() == 0.0f) return grown;
      return rotated_rect_bounds(grown, layer.rotation(), layer.pivot().x, layer.pivot().y);
    }
    case InstanceKind::VerticalGradient:
      return grown_by(r, 1.0f + 2.0f * VerticalGradientView{r}.softness());
    case InstanceKind::DashedBorder:
      return grown_by(r, 1.0f + 2.0f * DashedBorderView{r}.softness());
    case InstanceKind::GradientStop:
      return grown_by(r, 1.0f + 2.0f * GradientStopView{r}.softness());
    case InstanceKind::ScopeEnd:
    case InstanceKind::Effect:
    case InstanceKind::BackdropBlur:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

PixelBounds instance_pixel_bounds(const Instance& r, uint32_t target_width,
                                  uint32_t target_height) {
  const std::optional<Vec4> drawn = drawn_edges(r);
  if (!drawn) return {};
  const Vec4& grown = *drawn;
  // A pixel counts when its centre is inside: an edge at 10.3 starts at pixel 10, one at 10.6 at
  // pixel 11.
  float x0 = std::ceil(grown.x - 0.5f);
  // A clip edge inside the quad reaches about half a pixel further out than the quad's own edge
  // would: at 10.6 it starts at pixel 10, whose centre 10.5 lies just outside.
  if (r.clip.x > grown.x && r.clip.x > 0.5f) x0 = std::max(std::floor(r.clip.x - 0.5f), x0);
  float y0 = std::ceil(grown.y - 0.5f);
  if (r.clip.y > grown.y && r.clip.y > 0.5f) y0 = std::max(std::floor(r.clip.y - 0.5f), y0);
  // The end is exclusive. A clip edge at 20.3 gives ceil(20.8) = 21, so pixel 20 is still covered.
  float x1 = std::ceil(min_ignoring_nan(grown.z - 0.5f, r.clip.z + 0.5f));
  float y1 = std::ceil(min_ignoring_nan(grown.w - 0.5f, r.clip.w + 0.5f));
  x0 = std::max(x0, 0.0f);
  y0 = std::max(y0, 0.0f);
  x1 = std::min(x1, static_cast<float>(target_width));
  y1 = std::min(y1, static_cast<float>(target_height));
  // The negated test also sends a NaN edge to the empty bounds. What passes lies within the
  // target, so the conversion to whole numbers starts from sane values.
  if (!(x0 < x1 && y0 < y1)) return {};
  const auto whole = [](float v) { return base::saturating_cast<int32_t>(v); };
  return PixelBounds{whole(x0), whole(y0), whole(x1), whole(y1)};
}

namespace {

bool unclipped(const Vec4& clip, const UVec4& fade) {
  return clip == kUnboundedClip && fade == UVec4{};
}

Vec4 scaled(const Vec4& v, float by) {
  return Vec4{v.x * by, v.y * by, v.z * by, v.w * by};
}

// The composite's opacity moved into the one record it held.
void take_opacity(Instance& r, float opacity) {
  // All four components are scaled together, which keeps a premultiplied colour in step with its
  // alpha. A glyph stops after this, its border words left as they are.
  r.fill = scaled(r.fill, opacity);
  const std::optional<InstanceKind> kind = kind_of(r);
  if (kind == InstanceKind::Glyph) return;
  r.border = scaled(r.border, opacity);
  if (kind == InstanceKind::Box || kind == InstanceKind::VerticalGradient) r.params.w *= opacity;
  if (kind == InstanceKind::VerticalGradient) r.uv = scaled(r.uv, opacity);
}

bool keeps_scope(const LayerView& s, const std::vector<Instance>& instances, size_t opening,
                 size_t records, size_t placed, bool child_takes_clip) {
  if (records == 1 && kind_of(instances[opening + 1]) == InstanceKind::Effect &&
      s.opacity() != 1.0f)
    return true;
  if (records + placed >= 2) return true;
  if (records + placed == 1 && s.shapes_content()) return true;
  if (!s.plain_blend()) return true;
  // With the clip not movable to the child, the scope can go when it has no clip or fade to lose.
  return !child_takes_clip && !unclipped(s.r.clip, s.r.fade);
}

}  // namespace

void end_layer(std::vector<Instance>& instances, std::vector<uint32_t>& spring_ids,
               std::vector<SurfacePlacement>& surfaces, size_t opening, size_t surfaces_before) {
  if (opening >= instances.size()) base::fatal("end_layer: no composite at the scope's opening");
  // A copy, because adding or erasing records below may move the one at the opening.
  const Instance s = instances[opening];
  const size_t records = instances.size() - opening - 1;
  const size_t placed = surfaces.size() > surfaces_before ? surfaces.size() - surfaces_before : 0;
  // A child takes over the layer's clip when it has neither clip nor fade itself, as a record
  // holds just one of each. An empty layer counts as able to, so a plain one is simply removed.
  bool child_takes_clip = true;
  if (records == 1) {
    child_takes_clip = unclipped(instances[opening + 1].clip, instances[opening + 1].fade);
  } else if (placed == 1) {
    child_takes_clip = unclipped(surfaces.back().clip, surfaces.back().fade);
  }
  // Rounded corners are not handed down: this makes keeps_scope hold on to a layer that has them.
  if (s.fade.w != 0) child_takes_clip = false;
  if (keeps_scope(LayerView{s}, instances, opening, records, placed, child_takes_clip)) {
    instances.push_back(scope_end_record());
    // The ids run parallel to the instances, so the closing record repeats the opening's id. A
    // list that ends before the opening has no entry to repeat.
    if (opening < spring_ids.size()) spring_ids.push_back(spring_ids[opening]);
    return;
  }
  const float opacity = s.fill.w;
  if (records == 1) {
    Instance& r = instances[opening + 1];
    // When this is false the layer had no clip or fade, since keeps_scope would have kept it
    // otherwise, and the child's own stay in force.
    if (child_takes_clip) {
      r.clip = s.clip;
      r.fade = s.fade;
    }
    take_opacity(r, opacity);
  } else if (placed == 1) {
    SurfacePlacement& p = surfaces.back();
    if (child_takes_clip) {
      p.clip = s.clip;
      p.fade = s.fade;
    }
    p.opacity *= opacity;
    // The opening is erased below, which moves the records after it down by one; the surface's
    // place among them has to follow.
    p.draw_index -= 1;
  }
  // Comes last, since it shifts the child that was just changed into the opening's position.
  instances.erase(instances.begin() + static_cast<std::ptrdiff_t>(opening));
  if (opening < spring_ids.size()) {
    // The matching id goes too, or every later record would be paired with its neighbour's id.
    spring_ids.erase(spring_ids.begin() + static_cast<std::ptrdiff_t>(opening));
  }
}

}  // namespace tarn
