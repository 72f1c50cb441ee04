/*
 * Appends a box to the frame's material list, reducing its four corner radii to the single one a
 * region holds.
 */
#include "tarn/runtime/paint/build/primitives/material.h"

#include <algorithm>

namespace tarn {

std::optional<float> push_material_region(std::vector<MaterialRegion>& regions, uint64_t node,
                                          const Vec4& rect, const Vec4& radii, bool continuous,
                                          float opacity, uint8_t kind) {
  // Written as a negated test so that a NaN opacity is refused too.
  if (regions.size() >= kMaxMaterialRegions || !(opacity > 0.001f)) return std::nullopt;
  const float largest = std::max({radii.x, radii.y, radii.z, radii.w});
  // The largest corner wins, up to half the shorter side: a 20 on a box 30 by 100 becomes 15.
  const float radius = std::max(0.0f, std::min(largest, std::min(rect.z, rect.w) / 2));
  regions.push_back(MaterialRegion{rect.x, rect.y, rect.z, rect.w, node, radius, opacity, kind,
                                   static_cast<uint8_t>(continuous ? 1 : 0)});
  return radius;
}

}  // namespace tarn
