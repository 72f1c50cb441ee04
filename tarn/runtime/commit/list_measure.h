#pragma once

// The commit's side of virtual lists: the measure walk expands every list
// element to the rows of its window, and after layout the check stores the
// rows' laid-out heights and tells whether the window still falls short of
// its viewport, which makes the measure step run another pass.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

struct El;
struct RetainedNode;
struct RowBuilder;
class VirtualListTable;

namespace commit {

// A list the walk expanded in this pass, with its scroll viewport.
struct ExpandedList {
  std::string path;
  std::string scroller_path;
};

struct ListPassCx {
  VirtualListTable& lists;
  std::vector<ExpandedList>& expanded;
  std::vector<std::string>& warnings;
  std::uint64_t generation = 0;
  bool final_pass = false;
  float window_height = 0.0f;
};

// Walks the tree under `root` (at `root_path`) and replaces every virtual
// list's children by the rows of its window, standing in for the rows
// outside it with padding.
void expand_lists(El& root, const std::string& root_path, ListPassCx& cx);

// Row `row` of a list, built by its row builder and keyed `key`.
[[nodiscard]] El build_row(const RowBuilder& rows, std::uint64_t row, std::string_view key);

// Records the laid-out heights of the expanded lists' rows and their
// viewports; true when some list's window no longer covers its viewport.
bool check_windows(VirtualListTable& lists, std::span<const ExpandedList> expanded,
                   std::span<const RetainedNode> nodes, std::uint64_t generation);

}  // namespace commit
}  // namespace tarn
