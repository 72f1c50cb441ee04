#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tarn/a11y/roles.h"
#include "tarn/runtime/a11y/a11y_node.h"

namespace tarn {

enum class A11yItemKind : std::uint8_t { Window, Element };

// One exposed node of the tree pass.
struct A11yItem {
  A11yItemKind kind = A11yItemKind::Element;
  std::uint32_t element = 0;
  std::optional<std::uint64_t> set_size;
  A11yPlacement placement;
  std::uint64_t node_id = 0;
  std::uint64_t stamp = 0;
  A11yRole role = A11yRole::Group;
};

struct A11yEdge {
  std::uint32_t parent_item = 0;
  std::uint64_t child = 0;
};

struct A11yRefreshEntry {
  std::uint32_t element = 0;
  A11yPlacement placement;
};

// A text field exposed in pieces, with the stamp its pieces were made at.
struct A11yLongFieldEntry {
  std::uint32_t element = 0;
  A11yPlacement placement;
  std::uint64_t stamp = 0;
};

// What one walk over the retained tree decides: the exposed nodes in tree
// order (item 0 is the window), where each hangs, and the focus.
struct A11yPlan {
  std::vector<A11yItem> items;
  std::vector<A11yEdge> edges;
  std::vector<A11yRefreshEntry> refresh;
  // The exposed text fields, whose runs an edit or a caret move changes.
  std::vector<A11yRefreshEntry> text_fields;
  std::vector<A11yLongFieldEntry> long_fields;
  std::uint64_t focus = kWindowNodeId;
};

}  // namespace tarn
