#pragma once

// Where the caret keys move the caret when no layout answers: word
// segments of one line, word starts and line boundaries in text order.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarn {

struct EditBuffer;
struct TextRef;

enum class WordSegmentKind : std::uint8_t { Word, Gap };

// The segment of a line that starts at an offset.
struct WordSegment {
  std::uint64_t end = 0;
  WordSegmentKind kind = WordSegmentKind::Gap;
};

// The word-bound segment starting at `p`, never crossing a line feed (a
// line feed is a gap of its own); none at or past the end.
[[nodiscard]] std::optional<WordSegment> word_segment_after(std::string_view text, std::uint64_t p);

// Where the word chord goes forward (past the rest of the word and the
// gaps after it) and back (to the previous word's start); pills are
// passed whole, and hidden text has only its two ends.
[[nodiscard]] std::uint64_t next_word_start(const EditBuffer& b, std::uint64_t p);
[[nodiscard]] std::uint64_t prev_word_start(const EditBuffer& b, std::uint64_t p);
// Where a caret step lands, with its affinity at a soft line wrap.
struct CaretTarget {
  std::uint64_t offset = 0;
  bool upstream = false;
};

// The field's laid-out display text when it still shows the buffer's text;
// null otherwise (no layout, a layout of an older text, a composition).
[[nodiscard]] const TextRef* fitting_layout(const EditBuffer& b, const TextRef* layout);

// One Left or Right on screen by the layout, by grapheme or word; none
// without a layout or where it cannot place the caret.
[[nodiscard]] std::optional<CaretTarget> visual_step(const EditBuffer& b, const TextRef* layout,
                                                     bool forward, bool by_word);
// The same step in text order, for when the layout gives none.
[[nodiscard]] std::uint64_t logical_step(const EditBuffer& b, bool forward, bool by_word);
// The end or start of the caret's line: the visual line with a layout,
// else the line between line feeds.
[[nodiscard]] std::uint64_t line_boundary(const EditBuffer& b, const TextRef* layout,
                                          bool toward_end);
// Puts the caret at `target`, keeping pills whole; `extend` keeps the anchor.
void move_head(EditBuffer& b, std::uint64_t target, bool extend);
// Ends a Left or Right: moves the caret, or collapses a selection to its
// end in the direction of travel (on screen, with a layout).
void finish_move(EditBuffer& b, CaretTarget target, bool extend, bool forward,
                 const TextRef* layout);
// Up or Down: a line by the layout, keeping the column in `goal_x` over a
// run of presses; to the text's start or end without one, with the line
// chord and in hidden text.
void vertical_move(EditBuffer& b, const TextRef* layout, bool down, bool extend, bool line_chord,
                   std::optional<float> goal);

}  // namespace tarn
