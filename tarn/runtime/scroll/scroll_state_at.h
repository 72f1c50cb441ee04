#pragma once

#include <string_view>

namespace tarn {

class ScrollTable;
struct RetainedTree;
struct ScrollState;

// The scroll state of the container at `path` in the tree; none for a path
// the tree lacks or a container that never scrolled.
[[nodiscard]] const ScrollState* scroll_state_at(const RetainedTree& tree,
                                                 const ScrollTable& states, std::string_view path);

}  // namespace tarn
