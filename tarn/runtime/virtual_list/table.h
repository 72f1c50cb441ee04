#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tarn/el/virtual_list.h"

namespace tarn {

// The runtime's virtual lists, by the key path of their stacks, and the row
// paths of pinned rows that lie outside their window.
class VirtualListTable {
 public:
  // The stack's list, made empty on first use, with `nested` set when another
  // list of the table lies between the viewport and this stack.
  VirtualList& list_for(std::string_view path, std::string_view viewport_path);
  [[nodiscard]] VirtualList* find(std::string_view path);
  [[nodiscard]] std::size_t size() const { return lists_.size(); }

  // Lists whose path is `path` or continues it after a "/".
  [[nodiscard]] std::size_t count_lists_under_path(std::string_view path) const;

  KeySet& pinned_rows_outside() { return pinned_rows_outside_; }

 private:
  std::unordered_map<std::string, VirtualList, KeyPathHash, std::equal_to<>> lists_;
  KeySet pinned_rows_outside_;
};

}  // namespace tarn
