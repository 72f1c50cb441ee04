#pragma once

// The runtime's text selection across the retained tree, and what input,
// paint and layout reads ask of it. The presses, drags and keys that
// select come with the selection's own step; until then nothing makes a
// selection and the store stays empty.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tarn {

struct RetainedNode;

// One stored end of the selection: its selectable element, by path, so
// that it survives commits.
struct SelectionEndpoint {
  std::string path;

  friend bool operator==(const SelectionEndpoint&, const SelectionEndpoint&) = default;
};

// Where the selection began and its moving end, as byte offsets into the
// texts; `focus` is absent while both ends lie in the anchor's text.
struct SelectionRange {
  SelectionEndpoint anchor;
  std::optional<SelectionEndpoint> focus;
  std::uint64_t anchor_offset = 0;
  std::uint64_t focus_offset = 0;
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

// A byte range [start, end) of one node's text.
struct NodeTextRange {
  std::uint64_t node = 0;  // node index
  std::uint64_t start = 0;
  std::uint64_t end = 0;

  friend bool operator==(const NodeTextRange&, const NodeTextRange&) = default;
};

// The selection's range; none when nothing is selected.
[[nodiscard]] const SelectionRange* selection_range(const SelectionStore& store);

// The ranges the selection covers, in node order: from the earlier end to
// the end of its text, every text between whole, the later end's text up
// to it. Empty without a selection, for a collapsed one, or while an end's
// element is not in the tree.
[[nodiscard]] std::vector<NodeTextRange> selection_ranges(const SelectionStore& store,
                                                          std::span<const RetainedNode> nodes);

// Clears the selection; true when there was one.
bool selection_clear(SelectionStore& store);

}  // namespace tarn
