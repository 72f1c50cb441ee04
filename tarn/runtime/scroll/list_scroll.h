#pragma once

// Where a virtual list stands in the viewport it scrolls with: its offset
// in its own rows, whether its window must move, and the visible rows its
// handlers hear of.

#include <string>
#include <string_view>
#include <vector>

#include "tarn/el/virtual_list.h"

namespace tarn {

class ScrollTable;
class VirtualListTable;
struct RetainedTree;
struct ScrollCx;
struct ScrollState;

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

// Whether the list at `path`, shown and not leaving, scrolled far enough
// that its window must take other rows.
[[nodiscard]] bool list_needs_rows(const ScrollCx& cx, std::string_view path,
                                   const VirtualList& list);
[[nodiscard]] bool any_list_needs_rows(const ScrollCx& cx, const VirtualListTable& lists);

// A list whose visible rows changed since its handler last heard.
struct ListRangeReport {
  std::string path;
  RowRange range;
};
// The lists with an `on_visible_range` handler whose visible rows changed,
// in tree order; each is recorded as reported.
[[nodiscard]] std::vector<ListRangeReport> changed_list_ranges(const ScrollCx& cx,
                                                               VirtualListTable& lists);

}  // namespace tarn
