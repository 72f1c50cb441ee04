#pragma once

// What the pixel snap keeps of each node from one frame to the next.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"

namespace tarn {

// Edges x0, y0, x1, y1 in device pixels.
using SnapEdges = std::array<float, 4>;

// The snap of one element; the paint builder hands the last frame's record
// back as the previous one.
struct SnapRecord {
  SnapEdges rect{};
  std::uint32_t valid = 0;
  SnapEdges quantised{};
  SnapEdges snapped{};
  // A plain snap copies the two groups above; a travel snap keeps the local
  // rectangle and the placed edges relative to the rounded layer origin.
  SnapEdges local{};
  SnapEdges placed_local{};
  // Progress along a travel per edge; all 0 after a plain snap.
  std::array<float, 4> ratios{};
};

// A travel the element is on: how far each edge still is from the travel's
// far end, and the rectangle that names the travel.
struct TravelSnap {
  std::uint32_t present = 0;
  std::array<float, 4> offsets{};
  SnapEdges reference{};
  float scale = 1.0f;
};

struct SnapGhostRect {
  SnapEdges rect{};
  float weight = 0.0f;
};

struct SnapMotionEntry {
  bool settled = true;
  double since = -std::numeric_limits<double>::infinity();
  SnapEdges last{};
  std::array<SnapGhostRect, 2> ghosts{};
  std::uint32_t stamp = 0;
};

// A ghost as a map of the current rectangle: per axis a scale and an offset.
struct SnapGhost {
  float scale_x = 1.0f;
  float offset_x = 0.0f;
  float scale_y = 1.0f;
  float offset_y = 0.0f;
  float weight = 0.0f;
};

struct SnapMotion {
  std::array<SnapGhost, 2> ghosts{};
  std::array<float, 2> origin{};
  float settle = 1.0f;    // e: 0 while moving, 1 once the snap faded in
  float strength = 1.0f;  // s: closeness of the painted rectangle to rest
};

struct TravelSnapEntry {
  SnapEdges reference{};
  float scale = 1.0f;
  SnapEdges base{};  // the local rectangle minus the offsets at capture
  std::array<float, 4> start_deltas{};
  std::array<float, 4> end_deltas{};
  std::array<float, 4> offsets{};
  std::array<float, 4> ratios{};
  SnapEdges previous_quantised{};
  std::uint32_t stamp = 0;
};

// The painted and the resting rectangle of an element.
struct SnapRects {
  SnapEdges painted{};
  SnapEdges resting{};
};

// Places painted rectangles on the device-pixel grid so that elements at
// rest are crisp and moving ones never jump by a pixel.
class PixelSnapState {
 public:
  void begin_frame(double frame_time, std::array<float, 2> reference_extent);
  // Returns the motion number `pixel_snap_rect` takes (0: none).
  std::uint64_t track_motion(std::uint64_t node_id, const SnapRects& rects,
                             std::array<float, 2> origin, bool instant);

  [[nodiscard]] bool still_settling() const { return still_settling_; }
  [[nodiscard]] const SnapMotion* motion(std::uint64_t number) const;
  [[nodiscard]] std::size_t motion_entries() const { return motion_table_.size(); }
  [[nodiscard]] std::size_t travel_entries() const { return travel_cache_.size(); }
  [[nodiscard]] std::uint32_t stamp() const { return stamp_; }

 private:
  friend SnapRecord pixel_snap_rect(PixelSnapState&, std::uint64_t, const TravelSnap&,
                                    const SnapRects&, std::array<float, 2>, std::uint64_t, float,
                                    const SnapRecord*);
  friend SnapRecord snap_rect_with_travel(PixelSnapState&, std::uint64_t, const TravelSnap&,
                                          const SnapEdges&, std::array<float, 2>,
                                          const SnapRecord*);

  std::uint32_t stamp_ = 0;
  double frame_time_ = 0.0;
  std::array<float, 2> reference_extent_{};
  std::unordered_map<std::uint64_t, SnapMotionEntry, base::FxIdHash> motion_table_;
  std::unordered_map<std::uint64_t, TravelSnapEntry, base::FxIdHash> travel_cache_;
  std::vector<SnapMotion> motions_;
  bool still_settling_ = false;
};

// A node's own snap, which its children may snap against: the quantised
// and the snapped edges (x0, y0, x1, y1).
struct SnapHint {
  SnapEdges quantised{};
  SnapEdges snapped{};
};

}  // namespace tarn
