#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tarn/el/virtual_list.h"
#include "tarn/el/virtual_rows.h"
#include "tarn/runtime/selection/row_selectable.h"

namespace tarn {

// A registered list with what the runtime keeps beside its geometry.
struct ListEntry {
  VirtualList list;
  // The visible rows last reported to `on_visible_range`.
  std::optional<RowRange> reported;
  // 1 while the list is in use this frame.
  std::uint8_t active = 0;
  // A row to bring into view once the list has built it; the frame takes
  // it out after its commit.
  std::optional<std::string> pending_reveal;
  // The row builder of a list built from an index, kept so that the remount
  // can build rows entering the window without the view.
  std::optional<RowBuilder> row_builder;
  // The key of the row that holds keyboard focus, kept while the row is
  // scrolled out of the window.
  std::optional<std::string> focused_row;
  // A value per row, by row index; a row without one reads the default.
  std::vector<std::optional<std::uint32_t>> row_values;
  std::uint32_t default_row_value = 0;
  // The paths of rows whose enter motion began since the last paint pass,
  // which looks at each once to see whether anybody can watch it.
  std::vector<std::string> pending_presence;
  // The selectables of rows an end of the selection lies in while they are
  // not built, collected off screen; dropped with the selection.
  std::vector<RowSelectable> row_selectables;
};

// The runtime's virtual lists, by the key path of their stacks, and the row
// paths of pinned rows that lie outside their window.
class VirtualListTable {
 public:
  using Entries = std::unordered_map<std::string, ListEntry, KeyPathHash, std::equal_to<>>;

  // The stack's list, made empty on first use, with `nested` set when another
  // list of the table lies between the viewport and this stack.
  VirtualList& list_for(std::string_view path, std::string_view viewport_path);
  [[nodiscard]] VirtualList* find(std::string_view path);
  [[nodiscard]] ListEntry* find_entry(std::string_view path);
  [[nodiscard]] std::size_t size() const { return lists_.size(); }
  [[nodiscard]] bool empty() const { return lists_.empty(); }
  [[nodiscard]] Entries& entries() { return lists_; }
  [[nodiscard]] const Entries& entries() const { return lists_; }

  // Lists whose path is `path` or continues it after a "/".
  [[nodiscard]] std::size_t count_lists_under_path(std::string_view path) const;

  KeySet& pinned_rows_outside() { return pinned_rows_outside_; }

 private:
  Entries lists_;
  KeySet pinned_rows_outside_;
};

}  // namespace tarn
