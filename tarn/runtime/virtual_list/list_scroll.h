#pragma once

// Where a virtual list stands in the viewport it scrolls with.

#include <string_view>

namespace tarn {

class ScrollTable;
struct RetainedTree;
struct ScrollState;
class VirtualList;

// The scroll state of the viewport the list at `path` scrolls with.
[[nodiscard]] const ScrollState* list_scroll_state(const RetainedTree& tree,
                                                   const ScrollTable& states,
                                                   const VirtualList& list, std::string_view path);

// The list's offset in its own rows, and whether its viewport follows its end.
struct ListOffset {
  bool pinned = false;
  float offset = 0.0f;
};
[[nodiscard]] ListOffset list_scroll_offset(const RetainedTree& tree, const ScrollTable& states,
                                            const VirtualList& list, std::string_view path);

}  // namespace tarn
