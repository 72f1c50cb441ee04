#pragma once

// Caret steps on screen: one grapheme or one word to the left or right in
// the visual order of a laid-out line, so that right-to-left runs move
// the way their letters are drawn.

#include <cstdint>
#include <optional>
#include <variant>

#include "tarn-text/paragraphs/queries.h"

namespace tarn {

// The layout leaves the step to text order: off the ends of a line, in an
// empty or unshaped paragraph, or for words in hidden text. `forward` is
// the key's direction, reversed in a right-to-left paragraph.
struct LogicalStep {
  bool forward = true;
};

// Where the caret lands, with its affinity at a soft wrap.
struct PlacedStep {
  std::uint64_t offset = 0;
  bool upstream = false;
};

using VisualStep = std::variant<LogicalStep, PlacedStep>;

// One step from `offset` (a display offset), to the right when `right`.
// None when the layout cannot place the caret there.
[[nodiscard]] std::optional<VisualStep> paragraphs_visual_step(TextRef text, std::uint64_t offset,
                                                               bool upstream, bool right,
                                                               bool by_word, bool hidden);

// After a word step, which stops where words start and end: whether the
// caret stands at the end of a word before a gap (white space,
// punctuation), which the step passes too, so that word steps land on
// word starts as in text order.
[[nodiscard]] bool paragraphs_word_stop(TextRef text, std::uint64_t offset);

}  // namespace tarn
