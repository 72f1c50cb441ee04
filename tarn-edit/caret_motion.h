#pragma once

// Where the caret keys move the caret when no layout answers: word
// segments of one line, word starts and line boundaries in text order.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarn {

struct EditBuffer;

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
// The end or start of the caret's line in text order.
[[nodiscard]] std::uint64_t line_boundary(const EditBuffer& b, bool toward_end);
// Puts the caret at `target`, keeping pills whole; `extend` keeps the anchor.
void move_head(EditBuffer& b, std::uint64_t target, bool extend);
// Ends a Left or Right: moves the caret, or collapses a selection to its
// end in the direction of travel.
void finish_move(EditBuffer& b, std::uint64_t target, bool extend, bool forward);
// Up or Down without a layout: to the text's start or end.
void vertical_move(EditBuffer& b, bool down, bool extend);

}  // namespace tarn
