/*
 * Turns a box's fill and border into display list records, either together through push_box or
 * apart through push_box_fill and push_box_border, so that other records can go between them. A
 * border record keeps its width in params.x and a 4 in params.y when it has a bottom colour; uv
 * holds that colour or else the per-side widths. Rings that leave uv free go through
 * push_rounded_banded, which needs it for its windows.
 */
#include "tarn/runtime/paint/build/primitives/box.h"

#include <algorithm>
#include <cmath>

#include "tarn/runtime/paint/bands.h"
#include "tarn/runtime/paint/build/primitives/gradients.h"

namespace tarn {
namespace {

bool opaque(const Vec4& color, float opacity) {
  // Record colours already contain the opacity, so it is divided out again: a solid border at
  // opacity 0.5 has w 0.5 and still counts as opaque. The floor avoids a division by zero.
  return color.w / std::max(opacity, 0.000001f) > 0.999f;
}

float pulled_in(float r, float by) {
  // Only the magnitude shrinks; the sign marks a continuous corner and must survive. Pulled in by
  // 2, -10 becomes -8 and 1 becomes 0.
  const float m = std::max(std::abs(r) - by, 0.0f);
  return r < 0 ? -m : m;
}

}  // namespace

void push_box(DisplayList& list, const PaintBox& box, const BoxPaint& paint) {
  const bool has_border = paint.width > 0;
  const bool border_shows =
      has_border && (paint.border.w > kVisibleAlpha ||
                     (paint.bottom.has_value() && paint.bottom->w > kVisibleAlpha));
  if (!(paint.fill.w > kVisibleAlpha) && !border_shows) return;
  Instance r;
  r.rect = box.rect;
  r.radii = box.radii;
  r.fill = paint.fill;
  r.border = has_border ? paint.border : Vec4{};
  r.params = Vec4{has_border ? paint.width : 0.0f, paint.bottom ? 4.0f : 0.0f, 0, paint.opacity};
  r.uv = paint.bottom.value_or(paint.side_widths);
  r.clip = box.clip;
  r.fade = box.fade;
  // Any fill needs the inside drawn, so only a box without one may be split.
  const bool bare_ring = paint.fill == Vec4{} && !paint.bottom && paint.side_widths == Vec4{};
  if (bare_ring && border_shows) {
    push_rounded_banded(list, r);
    return;
  }
  list.instances.push_back(r);
}

void push_box_fill(DisplayList& list, const PaintBox& box, const BoxPaint& paint) {
  if (!(paint.fill.w > kVisibleAlpha)) return;
  Instance r;
  r.rect = box.rect;
  r.radii = box.radii;
  r.fill = paint.fill;
  r.params = Vec4{0, 0, 0, paint.opacity};
  r.clip = box.clip;
  r.fade = box.fade;
  const bool opaque_border = paint.width > 0 && opaque(paint.border, paint.opacity) &&
                             (!paint.bottom || opaque(*paint.bottom, paint.opacity));
  if (opaque_border && paint.side_widths == Vec4{} && box.radii != Vec4{}) {
    // With a border of 4, a box 100 wide and of radius 10 starts 2 further in, is 96 wide and has
    // radius 8. Sizes stop at 0 when the border is wider than the box.
    const float half = paint.width / 2;
    r.rect = Vec4{r.rect.x + half, r.rect.y + half, std::max(r.rect.z - paint.width, 0.0f),
                  std::max(r.rect.w - paint.width, 0.0f)};
    r.radii = Vec4{pulled_in(r.radii.x, half), pulled_in(r.radii.y, half),
                   pulled_in(r.radii.z, half), pulled_in(r.radii.w, half)};
  }
  list.instances.push_back(r);
}

void push_box_border(DisplayList& list, const PaintBox& box, const BoxPaint& paint) {
  if (!(paint.width > 0)) return;
  Instance r;
  r.rect = box.rect;
  r.radii = box.radii;
  r.border = paint.border;
  r.params = Vec4{paint.width, paint.bottom ? 4.0f : 0.0f, 0, paint.opacity};
  r.uv = paint.bottom.value_or(paint.side_widths);
  r.clip = box.clip;
  r.fade = box.fade;
  // This cannot be left to the uv test in push_banded: a fully transparent bottom colour leaves uv
  // all zero, and the record would be split although params.y marks a bottom colour.
  if (paint.bottom || paint.side_widths != Vec4{}) {
    list.instances.push_back(r);
    return;
  }
  push_rounded_banded(list, r);
}

}  // namespace tarn
