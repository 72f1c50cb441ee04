#pragma once

// What a single, double or triple press selects around a byte offset of a
// text: a caret, a word or a paragraph.

#include <cstdint>
#include <string_view>
#include <utility>

#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

struct RetainedNode;

using ByteOffsets = std::pair<std::uint64_t, std::uint64_t>;

// The unit around `offset` (clamped to the text, moved to the start of its
// character). A paragraph keeps its trailing line break; a word press at
// the end of a line takes the line's last word, not its break.
[[nodiscard]] ByteOffsets unit_range_in_text(std::string_view text, std::uint64_t offset,
                                             SelectionUnit unit);

// The same over the node's text (empty when it has none); a word leaves
// out the ranges a copy leaves out at its ends, unless nothing is left.
[[nodiscard]] ByteOffsets unit_range_at(const RetainedNode& node, std::uint64_t offset,
                                        SelectionUnit unit);

}  // namespace tarn
