#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/atspi/node.h"
#include "tarn-text/measure.h"
#include "tarn-text/paragraphs/isolates.h"

namespace textlayout {
struct Layout;
struct Line;
}  // namespace textlayout

namespace tarn {

class FieldScrollMemory;
struct RetainedNode;

// One piece of text as screen readers walk it: per character entry (a
// cluster, or a chunk of at most 255 bytes of a cluster-free stretch) its
// length in bytes, its offset along the run from the run's leading edge
// (the right edge of a right-to-left run) and its advance, in window units.
struct A11yTextRun {
  std::vector<std::uint8_t> char_lengths;
  std::vector<float> char_positions;
  std::vector<float> char_widths;
  std::vector<std::uint8_t> word_starts;
  // Byte offsets in the element's text, half open; a run that ends a
  // paragraph holds its line break.
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  atspi::TextDirection direction = atspi::TextDirection::LeftToRight;
  // Not the first run of its line: the run before it lies on the same line.
  bool continues_line = false;
};

[[nodiscard]] constexpr atspi::TextDirection run_direction(bool right_to_left) {
  return right_to_left ? atspi::TextDirection::RightToLeft : atspi::TextDirection::LeftToRight;
}

inline constexpr std::size_t kMaxTextRuns = 32766;
inline constexpr std::size_t kMaxRunText = 65536;

// Where a text's layout origin sits in the window, and the layout units
// per window unit.
struct TextOrigin {
  float x = 0.0f;
  float y = 0.0f;
  float k = 1.0f;
};

[[nodiscard]] TextOrigin text_origin(const RetainedNode& node, float window_scale,
                                     const FieldScrollMemory* field_scroll);

// Whether the shaped text holds all of `text`, and how many bytes it covers.
struct TextCoverage {
  bool covers = false;
  std::uint64_t length = 0;
};
[[nodiscard]] TextCoverage layout_text_coverage(const MeasuredText& shaped, std::string_view text);

// The runs of a whole shaped text.
[[nodiscard]] std::vector<A11yTextRun> text_runs(const MeasuredText& shaped, std::string_view text,
                                                 const TextOrigin& origin);

// One run for one line of `paragraph` (whose layout is `layout`),
// positions from the line's left edge, with no split by direction.
[[nodiscard]] std::optional<A11yTextRun> line_piece(const ParagraphView& paragraph,
                                                    const textlayout::Layout& layout,
                                                    const textlayout::Line& line,
                                                    std::string_view text,
                                                    const TextOrigin& origin);

// The run of a paragraph that shows no character (an empty line): no
// entries, at the paragraph's left edge and as tall as its line.
[[nodiscard]] A11yTextRun empty_paragraph_run(const ParagraphView& paragraph,
                                              const TextOrigin& origin);

// The runs of an element with the text they index (a field's display text
// while it is secure or composing).
struct ElementTextRuns {
  std::string text;
  std::vector<A11yTextRun> runs;
};
[[nodiscard]] std::optional<ElementTextRuns> element_text_runs(
    const RetainedNode& node, float window_scale, const FieldScrollMemory* field_scroll);

// The run and entry a byte offset falls in; the entry count of the last run
// at or past the text's end.
struct RunPosition {
  std::size_t run = 0;
  std::size_t entry = 0;
};
[[nodiscard]] std::optional<RunPosition> run_position_of_offset(std::span<const A11yTextRun> runs,
                                                                std::uint64_t offset);

// The length of the "\r\n" (2) or "\n" (1) at `at`; 0 when none.
[[nodiscard]] std::uint64_t line_break_length(std::string_view text, std::uint64_t at);

// Appends the entries of [a, b) at position `p` and width `w`: chunks of
// at most 255 bytes cut on character boundaries, all but the first at the
// chunk's end with no width.
void push_char_entries(A11yTextRun& run, std::string_view text, std::uint64_t a, std::uint64_t b,
                       float p, float w);

}  // namespace tarn
