/*
 * Draws a ring as one border-only record, whose rect is the box grown on each side by the ring's
 * width and gap.
 */
#include "tarn/runtime/paint/build/primitives/ring.h"

namespace tarn {
namespace {

// A rounded corner moves away from zero with the ring; a square one stays
// square.
float grown_corner(float r, float by) {
  // The sign marks a continuous corner and has to survive: grown by 3, 8 becomes 11 and -8 becomes
  // -11.
  if (r > 0) return r + by;
  if (r < 0) return r - by;
  return 0.0f;
}

}  // namespace

void push_ring(DisplayList& list, const PaintBox& box, const RingStyle& ring, float device_scale,
               float paint_scale, const PaintColors& colors) {
  const float w = snap_border_width(ring.width, device_scale, paint_scale);
  // Width and gap are snapped separately, so each is whole pixels before the paint scale. A
  // negative offset keeps its sign and pulls the ring inwards.
  const float o = snap_border_width(ring.offset, device_scale, paint_scale);
  if (!(ring.color.a > 0) || !(w > 0)) return;
  const float t = w + o;
  Instance r;
  r.rect = Vec4{box.rect.x - t, box.rect.y - t, box.rect.z + 2 * t, box.rect.w + 2 * t};
  r.radii = Vec4{grown_corner(box.radii.x, t), grown_corner(box.radii.y, t),
                 grown_corner(box.radii.z, t), grown_corner(box.radii.w, t)};
  r.border = srgb_encode_color(ring.color, colors.opacity, colors.srgb_encode);
  r.params = Vec4{w, 0, 0, 1};
  r.clip = box.clip;
  r.fade = box.fade;
  list.instances.push_back(r);
}

}  // namespace tarn
