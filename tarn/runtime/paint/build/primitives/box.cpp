#include "tarn/runtime/paint/build/primitives/box.h"

#include "tarn/runtime/paint/bands.h"
#include "tarn/runtime/paint/build/primitives/gradients.h"

namespace tarn {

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
  const bool bare_ring = paint.fill == Vec4{} && !paint.bottom && paint.side_widths == Vec4{};
  if (bare_ring && border_shows) {
    push_rounded_banded(list, r);
    return;
  }
  list.instances.push_back(r);
}

}  // namespace tarn
