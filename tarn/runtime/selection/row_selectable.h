#pragma once

// What the selection knows of a virtual list's rows that are not built: the
// selectables of such a row, collected when it was built off screen, and
// each registered list as the selection's queries read it in one frame.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

class VirtualList;

// One selectable of a list row that is not built.
struct RowSelectable {
  std::string text;
  std::string list;  // path of its list
  std::string row;   // key of its row
  // Its path below the row element; empty when the row element is the
  // selectable.
  std::string part;
  std::string path;
  // Path of its nearest selection scope; none outside scopes.
  std::optional<std::string> scope;
  std::uint64_t row_index = 0;  // its row's index when collected
  std::uint64_t order = 0;      // its place among the row's selectables
};

// A registered list in the frame's registry order, which is the ordinal a
// row `SelectableRef` names it by; valid only within that frame.
struct SelectionList {
  std::string_view path;
  const VirtualList* list = nullptr;
  // The list's collected row selectables, read where they are kept, so that
  // rows collected after the view was made count.
  const std::vector<RowSelectable>* rows = nullptr;
  // The list's live element; none when no live node has its path.
  std::optional<std::uint32_t> node;
};

}  // namespace tarn
