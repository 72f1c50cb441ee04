#pragma once

// Which rows of a virtual list a selection runs through, and the
// fingerprints that tell whether what it covers changed: of one row, and of
// the content between two ends.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <string_view>

#include "tarn/runtime/selection/selectable.h"

namespace tarn {

// A list and an inclusive range of its rows, first not above last.
struct ListSpan {
  std::string_view list;
  std::uint64_t first = 0;
  std::uint64_t last = 0;

  friend bool operator==(const ListSpan&, const ListSpan&) = default;
};

// Where a selectable lies in a registered list; none outside lists.
struct ListRow {
  const SelectionList* list = nullptr;
  std::uint64_t index = 0;  // the row's index now
  std::string_view key;
};

[[nodiscard]] std::optional<ListRow> selectable_list_row(const SelectableView& view,
                                                         SelectableRef ref);

// The rows of one list that lie between two ends, in either order: the rows
// from one end's row to the other's, to the list's end or from its start
// when only one end lies in it, or a whole list between two ends outside it.
[[nodiscard]] std::optional<ListSpan> selection_list_span(const SelectableView& view,
                                                          SelectableRef a, SelectableRef b);

// The fingerprint of a built row: the path and text of each of its
// selectables in scope `scope`, in tree order; none when the row is not in
// the tree.
[[nodiscard]] std::optional<std::uint64_t> row_fingerprint(const SelectableView& view,
                                                           std::string_view list,
                                                           std::string_view row_key,
                                                           std::string_view scope);

// The fingerprints of the built rows of `list` whose index lies in
// [first, end), by row key, as `row_fingerprint` gives them, in one walk;
// they replace what `out` held.
void built_row_fingerprints(const SelectableView& view, std::string_view list, std::uint64_t first,
                            std::uint64_t end, std::string_view scope,
                            std::unordered_map<std::string, std::uint64_t>& out);

// The content fingerprint of what lies strictly between two resolved ends
// of one scope: the path and text of every selectable of the scope there,
// and across a list the keys of the rows between; 0 outside scopes and for
// one selectable, whose text the ends' snapshots guard.
[[nodiscard]] std::uint64_t selection_fingerprint(const SelectableView& view, SelectableRef anchor,
                                                  SelectableRef focus);

}  // namespace tarn
