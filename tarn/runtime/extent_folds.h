#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"

namespace tarn {

class Scene;
struct RetainedNode;

// What the folds read of a growth list: its spacing, and the current heights
// of the rows in its order that have a follower, top to bottom.
struct GrowthExtent {
  bool declared = false;  // the element declares a growth list
  float lead = 0.0f;
  float trail = 0.0f;
  float gap = 0.0f;
  std::vector<float> row_heights;
};

// The tree a fold walks: the node list, the scene that says which elements
// are present, and the growth lists by element id.
struct ExtentTree {
  std::span<const RetainedNode> nodes;
  const Scene& scene;
  const std::unordered_map<std::uint64_t, GrowthExtent, base::FxIdHash>& growth;
};

// A child's content height: a declared growth list's rows with their gaps,
// else its laid-out height.
[[nodiscard]] double content_height(const ExtentTree& tree, std::uint32_t child);

// Each fold walks the container's subtree from `from` and combines the
// measure of every present child (a direct child whose element is in the
// scene and not leaving) into `value` by the larger, a number beating a
// not-a-number.
[[nodiscard]] double content_bottom_fold(const ExtentTree& tree, std::uint32_t container,
                                         std::uint32_t from, double value);
[[nodiscard]] double content_right_fold(const ExtentTree& tree, std::uint32_t container,
                                        std::uint32_t from, double value);
[[nodiscard]] float reveal_bottom_fold(const ExtentTree& tree, std::uint32_t container,
                                       std::uint32_t from, float value);
[[nodiscard]] float settled_bottom_fold(const ExtentTree& tree, std::uint32_t container,
                                        std::uint32_t from, float value);

}  // namespace tarn
