/*
 * Turns shadows into records on a plain instance list. push_shadow places an outer shadow and
 * picks its form, leaving blurred ones, and moved ones that need a hole, to push_gaussian; a
 * tooltip's shadow takes the same path through a context built for it. Inset shadows get one
 * record of their own. The context's box is in device pixels already, while a shadow's lengths are
 * scaled here.
 */
#include "tarn/runtime/paint/build/primitives/shadow.h"

#include <algorithm>
#include <cmath>

#include "tarn-text/paint/tooltip.h"
#include "tarn/runtime/paint/bands.h"

namespace tarn {
namespace {

// Half the scaled blur, but at least 0.5, so a gaussian never has a zero width.
float sigma_of(float blur, float blur_scale) {
  return std::max(blur * blur_scale * 0.5f, 0.5f);
}

// A square corner stays square under spread, and a rounded one shrunk past zero turns square: 4
// with a spread of -6 gives 0.
float grown_radius(float r, float d) {
  return r > 0 && r + d > 0 ? r + d : 0.0f;
}

Instance shadow_base(const ShadowContext& cx, const Vec4& rect, const Vec4& radii,
                     const Vec4& color) {
  Instance r;
  r.rect = rect;
  r.radii = radii;
  r.fill = color;
  r.clip = cx.clip;
  r.fade = pack_clip_fade(cx.fade, cx.clip);
  return r;
}

void push_gaussian(std::vector<Instance>& list, Instance r, const Shadow& shadow,
                   const ShadowContext& cx) {
  const float sigma = sigma_of(shadow.blur, cx.blur_scale);
  r.params = Vec4{0, 1, sigma, 1};
  if (cx.hole) {
    // The hole is the element's box measured from the record's own corner: an offset of 4 and a
    // spread of 2 put it at -2.
    r.uv = Vec4{cx.rect.x - r.rect.x, cx.rect.y - r.rect.y, cx.rect.z, cx.rect.w};
    // The hole's radius travels in the fourth corner's place, so the record gives up the shadow's
    // own bottom-left radius.
    r.radii.w = cx.hole_radius;
  }
  if (!cx.bands) {
    list.push_back(r);
    return;
  }
  // The hidden inside is the element's box pulled in by its corners' reach and one pixel, so
  // nothing left out can show at a rounded corner. A box 100 by 60 with a reach of 8 hides 82 by
  // 42.
  const float inset = 1.0f + largest_corner_reach(cx.signed_radii);
  const float x0 = cx.rect.x - r.rect.x + inset;
  const float y0 = cx.rect.y - r.rect.y + inset;
  const Vec4 inner{x0, y0, x0 + cx.rect.z - 2 * inset, y0 + cx.rect.w - 2 * inset};
  // push_banded writes to a DisplayList, so the bands go through a scratch one before joining the
  // caller's list.
  DisplayList bands;
  push_banded(bands, r, inner, 3 * sigma + 1);
  list.insert(list.end(), bands.instances.begin(), bands.instances.end());
}

}  // namespace

void push_shadow(std::vector<Instance>& list, const Shadow& shadow,
                 const std::optional<Color>& color, const ShadowContext& cx) {
  const float d = shadow.spread * cx.scale;
  const float dx = shadow.offset_x * cx.scale;
  const float dy = shadow.offset_y * cx.scale;
  const Vec4 rect{cx.rect.x + dx - d, cx.rect.y + dy - d, cx.rect.z + 2 * d, cx.rect.w + 2 * d};
  const Vec4 radii{grown_radius(cx.radii.x, d), grown_radius(cx.radii.y, d),
                   grown_radius(cx.radii.z, d), grown_radius(cx.radii.w, d)};
  const Vec4 premultiplied =
      srgb_encode_color(color.value_or(shadow.color), cx.opacity, cx.srgb_encode);
  Instance r = shadow_base(cx, rect, radii, premultiplied);
  const bool still = dx == 0 && dy == 0;
  // Without blur a plain shape will do, unless a hole must be cut from a shadow that has moved;
  // that one goes on as a gaussian with the smallest sigma.
  if (!(shadow.blur > 0) && (!cx.hole || still)) {
    // Unmoved and without spread, the shadow lies wholly behind the element.
    if (still && !(d > 0)) return;
    r.params = Vec4{0, 0, 0, 1};
    // An unmoved shadow shows evenly on all sides, so it is drawn as a border as wide as the
    // spread, with nothing painted under the element.
    if (still) {
      r.fill = Vec4{};
      r.border = premultiplied;
      r.params.x = d;
    }
    list.push_back(r);
    return;
  }
  push_gaussian(list, r, shadow, cx);
}

float outer_shadow_reach(const Shadow& shadow, float scale, float blur_scale) {
  if (shadow.inset) return 0.0f;
  // One distance serves all sides, so the larger offset counts and a negative spread takes nothing
  // off. At scale 1, an offset of 4, a spread of 2 and a blur of 12 reach 6 + 19 = 25 pixels.
  const float shift = std::max(std::abs(shadow.offset_x), std::abs(shadow.offset_y));
  const float tail = shadow.blur > 0 ? 3 * sigma_of(shadow.blur, blur_scale) + 1 : 0.0f;
  return (shift + std::max(shadow.spread, 0.0f)) * scale + tail;
}

void push_inset_shadow(std::vector<Instance>& list, const Shadow& shadow, const ShadowContext& cx,
                       const Vec4& border_widths) {
  const float top = border_widths.x;
  const float right = border_widths.y;
  const float bottom = border_widths.z;
  const float left = border_widths.w;
  // Borders wider than the box leave an empty rect, never a negative one.
  const Vec4 rect{cx.rect.x + left, cx.rect.y + top, std::max(cx.rect.z - left - right, 0.0f),
                  std::max(cx.rect.w - top - bottom, 0.0f)};
  // The inner corner is the outer one less the thicker of its two borders, with its sign kept: -10
  // between borders of 2 and 4 becomes -6.
  const auto inner = [](float r, float a, float b) {
    const float m = std::max(std::abs(r) - std::max(a, b), 0.0f);
    return r < 0 ? -m : m;
  };
  const Vec4& s = cx.signed_radii;
  const Vec4 radii{inner(s.x, top, left), inner(s.y, top, right), inner(s.z, bottom, right),
                   inner(s.w, bottom, left)};
  Instance r =
      shadow_base(cx, rect, radii, srgb_encode_color(shadow.color, cx.opacity, cx.srgb_encode));
  // Unlike an outer shadow's, this sigma may be 0. Spread and offset go into the record as values,
  // and the rect stays the inside of the border.
  const float sigma = shadow.blur > 0 ? sigma_of(shadow.blur, cx.blur_scale) : 0.0f;
  r.params = Vec4{shadow.spread * cx.scale, 3, sigma, 1};
  r.uv = Vec4{shadow.offset_x * cx.scale, shadow.offset_y * cx.scale, 0, 0};
  list.push_back(r);
}

void push_box_shadow(std::vector<Instance>& list, const BoxShadow& shadow) {
  const TooltipShadow& slot = shadow.slot;
  const Vec4 radii{shadow.radii[0], shadow.radii[1], shadow.radii[2], shadow.radii[3]};
  // Like an element's: a bubble that hides the shadow's inside takes bands,
  // one that lets it show through takes a hole.
  const bool hides = shadow.opaque && shadow.opacity >= 1;
  // Hole and bands exclude each other here, and one scale serves offsets, spread and blur alike.
  const ShadowContext cx{
      .hole = !hides,
      .hole_radius = std::max({0.0f, std::min(largest_corner_reach(radii),
                                              std::min(shadow.rect.z, shadow.rect.w) / 2)}),
      .rect = shadow.rect,
      .radii = radii,
      .signed_radii = radii,
      .scale = shadow.scale,
      .blur_scale = shadow.scale,
      .opacity = shadow.opacity,
      .clip = shadow.clip,
      .fade = shadow.fade,
      .srgb_encode = shadow.srgb_blend,
      .bands = hides,
  };
  const Shadow entry{slot.offset_x, slot.offset_y, slot.blur, slot.spread,
                     Color{slot.color.r, slot.color.g, slot.color.b, slot.color.a}};
  push_shadow(list, entry, std::nullopt, cx);
}

}  // namespace tarn
