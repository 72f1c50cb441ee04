#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tarn-core/instance.h"

namespace tarn {

// A box the window draws a system backdrop material under.
struct MaterialRegion {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  uint64_t node = 0;
  float radius = 0.0f;
  float opacity = 1.0f;
  uint8_t kind = 0;
  uint8_t continuous = 0;

  friend bool operator==(const MaterialRegion&, const MaterialRegion&) = default;
};

// A frame lists at most this many material regions.
inline constexpr std::size_t kMaxMaterialRegions = 4;

// Lists the node's material box (`rect` x, y, width, height; `radii`
// magnitudes) unless the frame's list is full or the box is invisible;
// answers the corner radius it was listed with.
std::optional<float> push_material_region(std::vector<MaterialRegion>& regions, uint64_t node,
                                          const Vec4& rect, const Vec4& radii, bool continuous,
                                          float opacity, uint8_t kind);

}  // namespace tarn
