#pragma once

#include <cstdint>
#include <vector>

namespace tarn {

struct RetainedNode;

struct FoundIndex {
  bool found = false;
  std::uint32_t index = 0;

  friend bool operator==(const FoundIndex&, const FoundIndex&) = default;
};

// The landmark around a node (main, form, banner, search, navigation,
// complementary, or a region with a name), walking up from `start`; at the
// root, not found with the root's index.
[[nodiscard]] FoundIndex nearest_landmark(const std::vector<RetainedNode>& nodes,
                                          std::uint32_t start);

}  // namespace tarn
