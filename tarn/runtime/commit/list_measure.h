#pragma once

// The commit's side of virtual lists: the measure walk expands every list
// element to the rows of its window, and after layout the check stores the
// rows' laid-out heights and tells whether the window still falls short of
// its viewport, which makes the measure step run another pass.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarn/el/virtual_list.h"
#include "tarn/runtime/field/field_states.h"

namespace tarn {

struct El;
struct ListEntry;
struct RetainedNode;
struct RowBuilder;
class ScrollTable;
class VirtualListTable;

namespace commit {

struct PathIds;

// A list the walk expanded in this pass, with its scroll viewport.
struct ExpandedList {
  std::string path;
  std::string scroller_path;
};

struct ListPassCx {
  VirtualListTable& lists;
  std::vector<ExpandedList>& expanded;
  std::vector<std::string>& warnings;
  // The commit's sink for the key warnings of built rows: kept when
  // present, printed otherwise.
  std::optional<std::vector<std::string>>& key_warnings;
  std::uint64_t generation = 0;
  bool final_pass = false;
  float window_height = 0.0f;
  // The viewports' scroll offsets, found by the node id of their paths;
  // without them every list reads offset 0.
  ScrollTable* scroll_states = nullptr;
  const PathIds* ids = nullptr;
  // The key path of the focused element, and the pass's table of the
  // states of fields built but not mounted.
  std::optional<std::string_view> focus_path;
  FieldStateTable* field_states = nullptr;
};

// What building one row of a list needs.
struct RowRequest {
  std::span<const std::string> row_keys;
  std::string_view list_path;
  const RowBuilder& rows;
  std::optional<std::vector<std::string>>& warnings;
};

// Walks the tree under `root` (at `root_path`) and replaces every virtual
// list's children by the rows of its window, standing in for the rows
// outside it with padding.
void expand_lists(El& root, const std::string& root_path, ListPassCx& cx);

// The height taken for the rows of the list never laid out: the mean of
// those laid out with a height, so that a list of like rows has its true
// range (and a reveal its true place) before it built them; a fixed guess
// before any.
[[nodiscard]] float row_estimate(const VirtualList& list);

// Row `row` of a list, built by its row builder under the row's memo
// identity, keyed with its row key and checked for duplicate sibling keys
// under the row's path.
[[nodiscard]] El build_row(const RowRequest& request, std::uint64_t row);

// Copies the state of every active text field in `e` (at child `index` of
// `parent_path`) and below it into `table` under the field's path; inside
// an element that passes its state down to its subtree the copies ask for
// no focus.
void record_field_states(const El& e, std::string_view parent_path, std::size_t index,
                         bool inherited, FieldStateTable& table);

// The row of an index-built list that holds focus, when focus lies in the
// list and the row outside `window`: built so that its fields keep their
// states by path while the window leaves it out, then let go.
void record_focused_row(const ListEntry& entry, std::string_view list_path, RowRange window,
                        std::optional<std::string_view> focus_path,
                        std::optional<std::vector<std::string>>& warnings, FieldStateTable& table);

// Records the laid-out heights of the expanded lists' rows and their
// viewports, and corrects each viewport's offset by its list's anchor; true
// when some list's window no longer covers its viewport.
bool check_windows(ScrollTable* scroll_states, VirtualListTable& lists,
                   std::span<const ExpandedList> expanded, std::span<const RetainedNode> nodes,
                   std::uint64_t generation);

}  // namespace commit
}  // namespace tarn
