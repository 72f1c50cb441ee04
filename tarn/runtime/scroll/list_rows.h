#pragma once

// Rows of virtual lists that may not be built: where a named row lies in
// its list's scroll container, from the list's row heights.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

class VirtualListTable;
struct RevealRequest;
struct ScrollCx;

// A row's place in its container's content, in points.
struct ListRowPlace {
  std::string container_path;
  double top = 0.0;
  double height = 0.0;
  double viewport = 0.0;
  double content_end = 0.0;  // where the list's content ends
  std::string list_path;
  std::string row_key;
};

// The row `name` names in the list registered at `list_path`: the whole
// name as a row key; else the part after a "/" whose part before ends the
// list's path (positional segments passed over); else a part before a "/"
// (a name may run on into the row). None without such a row.
[[nodiscard]] std::optional<ListRowPlace> reveal_list_row(const VirtualListTable& lists,
                                                          std::string_view name,
                                                          std::string_view list_path);

// The first list in tree order (under `scope` when there is one) with a
// row `name` names.
[[nodiscard]] std::optional<ListRowPlace> find_list_row(const ScrollCx& cx,
                                                        const VirtualListTable& lists,
                                                        std::string_view name,
                                                        const std::optional<std::string>& scope);

// Takes every list's pending row reveal out, in the table's order, as a
// reveal of the row by the list's named segments and the row key, neither
// centred nor animated.
void take_pending_row_reveals(VirtualListTable& lists, std::vector<RevealRequest>& out);

}  // namespace tarn
