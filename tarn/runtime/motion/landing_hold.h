#pragma once

// The landing hold: an element that asks for it and whose width still
// springs when a new layout arrives is placed at once, with its subtree,
// and moved back home by its offset from where its content was drawn, so
// the content does not slide twice while the element lands.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace tarn {

struct MotionState;
struct RetainedNode;

// One held element: its position in the new list and how far right of its
// new place its content is still drawn.
struct LandingHold {
  std::uint32_t node = 0;
  float offset = 0.0f;

  friend bool operator==(const LandingHold&, const LandingHold&) = default;
};

struct LandingHoldInput {
  std::span<const RetainedNode> nodes;
  // The list before this commit, and the held mask its commit left (one
  // byte per node of that list, or empty).
  std::span<const RetainedNode> old_nodes;
  std::span<const std::uint8_t> old_mask;
  // The old list's index of a node id, when the old list holds it.
  std::function<std::optional<std::uint32_t>(std::uint64_t)> old_index;
  // Off for an instant commit and for one that places layout at once.
  bool enabled = false;
  bool motion_off = false;
};

// Fills `mask` with one byte per new node, 1 where a hold places the node
// at once, refills the motion state's held set and answers the holds in
// tree order.
std::vector<LandingHold> compute_landing_holds(MotionState& motion, const LandingHoldInput& in,
                                               std::vector<std::uint8_t>& mask);

}  // namespace tarn
