#pragma once

// The runtime's text selection across the retained tree: the stored ends,
// which name their selectables by path so that they survive commits, and
// the store's three states.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include "tarn/runtime/selection/edge_scroll.h"

namespace tarn {

// Where a stored end lies inside a virtual list.
struct SelectionRowRef {
  std::string list;  // path of the list element
  std::string row;   // key of the row
  // The selectable's path below the row element; empty when the row
  // element itself is the selectable.
  std::string part;
  std::uint64_t row_index = 0;
  std::uint64_t offset = 0;

  friend bool operator==(const SelectionRowRef&, const SelectionRowRef&) = default;
};

// One stored end of the selection: its selectable by path, and the
// selectable's whole text when the end was set, which later frames check
// the current text against.
struct SelectionEndpoint {
  std::string path;
  std::string text;
  std::optional<SelectionRowRef> row;

  friend bool operator==(const SelectionEndpoint&, const SelectionEndpoint&) = default;
};

// Where the selection began and its moving end, as byte offsets into the
// texts; `focus` is absent while both ends lie in the anchor's text.
struct SelectionRange {
  SelectionEndpoint anchor;
  std::optional<SelectionEndpoint> focus;
  std::uint64_t anchor_offset = 0;
  std::uint64_t focus_offset = 0;
  // The word or paragraph the gesture began on, in the anchor's text.
  std::uint64_t unit_start = 0;
  std::uint64_t unit_end = 0;
  // The selected content's fingerprint after the last change of its
  // extent; 0 while the selection does not resolve.
  std::uint64_t fingerprint = 0;

  friend bool operator==(const SelectionRange&, const SelectionRange&) = default;
};

// What a pointer gesture selects by: characters, words or paragraphs.
enum class SelectionUnit : std::uint8_t { Character, Word, Paragraph };

namespace selection_store {
struct None {};
// A selection no gesture is changing.
struct Settled {
  SelectionRange range;
};
// A selection a pointer gesture is making.
struct Active {
  SelectionRange range;
  SelectionUnit unit = SelectionUnit::Character;
};
}  // namespace selection_store

using SelectionStore =
    std::variant<selection_store::None, selection_store::Settled, selection_store::Active>;

// What the selection commands keep up to date beside the store.
struct SelectionTracking {
  // The anchor's scope key, or the anchor's own path without a scope; kept
  // while the anchor does not resolve.
  std::optional<std::string> owner_key;
  // Row key to fingerprint of the built rows the selection runs through.
  std::unordered_map<std::string, std::uint64_t> row_map;
  // (list path, row key) to the row's index at the last commit, for the
  // rows the ends lie in and those of the row map: what the commit checks
  // the rows' places against.
  std::map<std::pair<std::string, std::string>, std::uint64_t> row_indices;
  EdgeScrollSession edge_scroll;
};

// A byte range [start, end) of one node's text.
struct NodeTextRange {
  std::uint64_t node = 0;  // node index
  std::uint64_t start = 0;
  std::uint64_t end = 0;

  friend bool operator==(const NodeTextRange&, const NodeTextRange&) = default;
};

// One piece of the current selection: an element and the byte range of
// its text it covers, start below end.
using SelectionPiece = NodeTextRange;

// One selectable of the current frame. Valid only until the next commit.
struct SelectableRef {
  enum class Kind : std::uint8_t { Element, Row, None };
  Kind kind = Kind::None;
  // Element: the node index; row: the list's ordinal in the registry.
  std::uint64_t index = 0;
  // Row: the row selectable's index among the list's collected ones.
  std::uint64_t item = 0;

  [[nodiscard]] bool none() const { return kind == Kind::None; }
  friend bool operator==(const SelectableRef&, const SelectableRef&) = default;
};

// The selection's range; none when nothing is selected.
[[nodiscard]] const SelectionRange* selection_range(const SelectionStore& store);
[[nodiscard]] SelectionRange* selection_range(SelectionStore& store);

}  // namespace tarn
