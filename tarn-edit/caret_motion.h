#pragma once

// Where the caret keys move the caret when no layout answers: word
// segments of one line, word starts and line boundaries in text order.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarn {

enum class SegmentKind : std::uint8_t { Word, Gap };

// The segment of a line that starts at an offset.
struct WordSegment {
  std::uint64_t end = 0;
  SegmentKind kind = SegmentKind::Gap;
};

// The word-bound segment starting at `p`, never crossing a line feed (a
// line feed is a gap of its own); none at or past the end.
[[nodiscard]] std::optional<WordSegment> word_segment_after(std::string_view text,
                                                            std::uint64_t p);

}  // namespace tarn
