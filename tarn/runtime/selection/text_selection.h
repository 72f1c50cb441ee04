#pragma once

// The text the user selected across the retained tree, and what input,
// paint and layout reads ask of it. Presses, drags and keys that select
// come with the selection's own step; until then nothing makes a
// selection and every answer here is "nothing selected".

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarn {

struct RetainedNode;

// A byte of an element's source text, by element path.
struct SelectionPoint {
  std::string path;
  std::uint64_t offset = 0;

  friend bool operator==(const SelectionPoint&, const SelectionPoint&) = default;
};

// Where the selection started and its moving end; none: nothing selected.
struct TextSelection {
  struct Ends {
    SelectionPoint anchor;
    SelectionPoint head;
  };
  std::optional<Ends> ends;
};

// A byte range [start, end) of one node's text.
struct NodeTextRange {
  std::uint64_t node = 0;  // node index
  std::uint64_t start = 0;
  std::uint64_t end = 0;

  friend bool operator==(const NodeTextRange&, const NodeTextRange&) = default;
};

// The ranges the selection covers, in node order: from the earlier end to
// the end of its text, every text between whole, the later end's text up
// to it. Empty without a selection, for a collapsed one, or while an end's
// element is not in the tree.
[[nodiscard]] std::vector<NodeTextRange> selection_ranges(const TextSelection& selection,
                                                          std::span<const RetainedNode> nodes);

// Where the selection started; none without one.
[[nodiscard]] const SelectionPoint* selection_anchor_point(const TextSelection& selection);

// Focus moving to `path` drops a selection started elsewhere when the move
// shows focus or lands in a text field; a press that focuses a button
// keeps what was selected.
void selection_focus_moved(TextSelection& selection, const std::string& path, bool visible,
                           bool text_field);

}  // namespace tarn
