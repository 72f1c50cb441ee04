#pragma once

// The selection as pieces, one per selectable element in document order,
// and their text joined into plain text the way a reader expects it: a tab
// between side-by-side pieces such as the cells of a row, newlines by
// paragraph spacing, list bullets kept when several items are copied.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarn/runtime/selection/selectable.h"
#include "tarn/states/handler_cx.h"
#include "tarn/states/states.h"

namespace tarn {

struct TextSpec;

[[nodiscard]] std::vector<SelectionPiece> selection_pieces(const SelectableView& view,
                                                           const SelectionStore& store);

// The element that stands for the selection's anchor.
[[nodiscard]] std::optional<std::uint32_t> selectable_element_index(const SelectableView& view,
                                                                    const SelectionStore& store);

// The selected part of the anchor's selectable, with its path.
struct AnchorRange {
  std::string_view path;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};
[[nodiscard]] std::optional<AnchorRange> anchor_selection_range(const SelectableView& view,
                                                                const SelectionStore& store);

// The piece's part of the node's selection, for a node the selection covers.
[[nodiscard]] std::optional<NodeTextRange> node_selection_range(
    std::span<const SelectionPiece> pieces, std::uint64_t node);

// `second` begins above `first`'s bottom and the two do not overlap across.
[[nodiscard]] bool elements_side_by_side(std::span<const RetainedNode> nodes, std::uint64_t first,
                                         std::uint64_t second);

// The joined text as it grows.
struct CopyJoin {
  std::string text;
  std::uint64_t pieces = 0;
  std::uint64_t first_prefix = 0;   // the first piece's prefix length
  std::uint8_t newlines_after = 0;  // of the last piece
};

// Appends one piece's text; true when the byte limit cut it or left it out.
bool selection_text_join(CopyJoin& join, const TextSpec& spec, std::uint64_t start,
                         std::uint64_t end, std::string_view piece_text, bool side_by_side,
                         std::uint64_t limit);

// The bytes [a, b) of the text with the copy-excluded ranges left out;
// none for a text that refuses selection or a range off its characters.
[[nodiscard]] std::optional<std::string> text_copy_range(const TextSpec& spec, std::uint64_t a,
                                                         std::uint64_t b);

[[nodiscard]] std::string copy_join_pieces(std::span<const RetainedNode> nodes,
                                           std::span<const SelectionPiece> pieces);

// The snapshot piece of bytes [start, end) of a built selectable, its path
// relative to `base_node` when one is given.
[[nodiscard]] SnapshotPiece selectable_text_range(std::span<const RetainedNode> nodes,
                                                  std::uint64_t node, std::uint64_t start,
                                                  std::uint64_t end,
                                                  std::optional<std::uint32_t> base_node);

// The element whose on_copy handler a copy of the pieces asks: the first
// from the first piece's element up that has one and holds the last piece.
[[nodiscard]] std::optional<std::uint32_t> copy_handler_element(
    std::span<const RetainedNode> nodes, std::span<const SelectionPiece> pieces);

// The text a copy puts on the clipboard; none when nothing is selected. An
// on_copy handler is called with the application's states.
[[nodiscard]] std::optional<std::string> copy_text(const SelectableView& view,
                                                   const SelectionStore& store,
                                                   const StatesView& states);

}  // namespace tarn
