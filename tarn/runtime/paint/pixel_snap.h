#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"
#include "tarn/runtime/paint/records/pixel_snap.h"

namespace tarn {

SnapRecord pixel_snap_rect(PixelSnapState& state, std::uint64_t node_id, const TravelSnap& travel,
                           const SnapRects& rects, std::array<float, 2> origin,
                           std::uint64_t motion, float paint_scale, const SnapRecord* previous);
SnapRecord snap_rect(PixelSnapState& state, std::uint64_t node_id, const SnapEdges& rect,
                     std::array<float, 2> origin, const SnapRecord* previous);
SnapRecord snap_rect_with_travel(PixelSnapState& state, std::uint64_t node_id,
                                 const TravelSnap& travel, const SnapEdges& rect,
                                 std::array<float, 2> origin, const SnapRecord* previous);

struct SymmetricSnap {
  bool applied = false;
  float near = 0.0f;
  float far = 0.0f;
};
// The symmetric rule on one axis (0 x, 1 y) of quantised edges.
[[nodiscard]] SymmetricSnap snap_axis_symmetric(const SnapRecord* previous, int axis, float near,
                                                float far);

struct PixelSnap {
  SnapEdges rect{};
  SnapHint own;
};

// Snaps edges to whole device pixels, each axis on its own: an axis under
// half a pixel stays as it is; one centred on the hint's quantised span
// (within 1/16 pixel) shrinks the hint's snapped span symmetrically, so it
// stays exactly centred; any other rounds its edges, keeping at least one
// pixel. Origins and fraction per axis (x, y).
[[nodiscard]] PixelSnap pixel_snap_rect(const SnapEdges& rect, std::array<float, 2> start_origin,
                                        std::array<float, 2> end_origin,
                                        std::array<float, 2> fraction, const SnapHint* hint);

}  // namespace tarn
