/*
 * Leaves the area of `inner` out of large records, trading one quad for four. push_rounded_banded
 * works out the inside and the band width from the record's radii and params, and push_banded then
 * appends either the record as given or four copies that differ only in uv. The pieces end up next
 * to each other in the list, in a fixed order.
 */
#include "tarn/runtime/paint/bands.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarn {
namespace {

// Smaller insides save less than the three extra quads cost.
constexpr float kMinInside = 96.0f;

bool splits(const Instance& instance, const Vec4& inner, float band) {
  const float w = instance.rect.z;
  const float h = instance.rect.w;
  // These tests keep the windows well formed. uv must be free because each band overwrites it, the
  // inner edges must lie within the grown quad, and inner.x of at least 1 keeps the left band's
  // negated right edge below zero, as the mark needs.
  return inner.z - inner.x >= kMinInside && inner.w - inner.y >= kMinInside &&
         instance.uv == Vec4{} && inner.z < w + band && inner.w < h + band && inner.y > -band &&
         inner.x >= 1.0f;
}

constexpr float kContinuousCornerReach = 1.5286648f;

float corner_reach(float radius) {
  return radius < 0 ? kContinuousCornerReach * -radius : radius;
}

}  // namespace

void push_banded(DisplayList& list, const Instance& instance, const Vec4& inner, float band) {
  if (!splits(instance, inner, band)) {
    list.instances.push_back(instance);
    return;
  }
  const float a = inner.x;
  const float c = inner.y;
  const float b = inner.z;
  const float d = inner.w;
  const float far_right = -(instance.rect.z + band);
  const float far_bottom = instance.rect.w + band;
  const std::array<Vec4, 4> windows{
      Vec4{-band, -band, far_right, c},       // top
      Vec4{-band, c, -a, d},                  // left
      Vec4{b, c, far_right, d},               // right
      Vec4{-band, d, far_right, far_bottom},  // bottom
  };
  for (const Vec4& window : windows) {
    Instance piece = instance;
    piece.uv = window;
    list.instances.push_back(piece);
  }
}

float largest_corner_reach(const Vec4& radii) {
  return std::max({0.0f, corner_reach(radii.x), corner_reach(radii.y), corner_reach(radii.z),
                   corner_reach(radii.w)});
}

void push_rounded_banded(DisplayList& list, const Instance& instance) {
  const float largest = largest_corner_reach(instance.radii);
  const float grow = instance.params.z;
  // A 200 by 200 ring with radius 8, width 2 and no grow gets 0.5 + 8 + 2 + 1 = 11.5, so its
  // inside runs from 11.5 to 188.5 and it splits. At 118 by 118 the inside is only 95 wide and the
  // ring stays whole.
  const float inset = std::max(grow, 0.5f) + largest + instance.params.x + 1.0f;
  const Vec4 inner{inset, inset, instance.rect.z - inset, instance.rect.w - inset};
  push_banded(list, instance, inner, 2.0f * grow + 1.0f);
}

}  // namespace tarn
