#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/atspi/node.h"

namespace atspi {

// Sent with the first update after an activation.
struct TreeInfo {
  std::uint64_t root = 1;
  std::string toolkit_name;
  std::string toolkit_version;
};

// The nodes that changed since the last update, in build order. A node
// that no node lists as a child any more leaves the tree.
struct TreeUpdate {
  std::vector<std::pair<std::uint64_t, Node>> nodes;
  std::optional<TreeInfo> tree;
  std::uint64_t focus = 1;
};

}  // namespace atspi
