/*
 * Works out where the caret keys put the caret and applies the result to the edit buffer. The
 * word, line and step functions only compute offsets, in text order or on screen by a layout;
 * move_head, finish_move and vertical_move write the head, the anchor and the caret's state.
 * Buffer offsets and the layout's display offsets can differ, so they are converted on the way
 * into and out of a layout call. A layout is used as handed in, so the caller has to pass it
 * through fitting_layout first.
 */
#include "tarn-edit/caret_motion.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/edit_modes.h"
#include "tarn-edit/graphemes.h"
#include "tarn-edit/text_offsets.h"
#include "tarn-text/paragraphs/visual_step.h"
#include "tarn-text/segmenter/icu.h"

namespace tarn {
namespace {

// One letter or digit is enough: "don't" is a word, while ", " and empty text are not.
bool holds_alphanumeric(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const base::Utf8Char c = base::decode_utf8(text, i);
    if (u_isalnum(static_cast<UChar32>(c.code_point))) return true;
    i += c.length;
  }
  return false;
}

}  // namespace

std::optional<WordSegment> word_segment_after(std::string_view text, std::uint64_t p) {
  if (p >= text.size()) return std::nullopt;
  if (text[p] == '\n') return WordSegment{next_grapheme_boundary(text, p), WordSegmentKind::Gap};
  const std::string_view line = text.substr(p, line_end_after(text, p) - p);
  // Reads word_boundaries as a list of segment ends; a leading 0 would give an empty segment and
  // keep the loop in next_word_start from advancing.
  const std::uint64_t end = p + word_boundaries(line).front();
  const bool word = holds_alphanumeric(text.substr(p, end - p));
  return WordSegment{end, word ? WordSegmentKind::Word : WordSegmentKind::Gap};
}

// In "ab, cd" from 0 the word ends at 2, then the gaps "," and " " are passed and the result is 4.
// From inside a gap, only the gap loop runs.
std::uint64_t next_word_start(const EditBuffer& b, std::uint64_t p) {
  const std::string_view t = b.text;
  if (hidden_text(b)) return t.size();
  p = std::min<std::uint64_t>(p, t.size());
  const auto pill_holding = [&](std::uint64_t at) {
    return std::ranges::find_if(
        b.styles, [&](const EditSpan& s) { return is_pill(s) && s.start <= at && at < s.end; });
  };
  std::uint64_t c = p;
  // A pill holds its start but not its end, so a caret just after one is not in it;
  // prev_word_start tests the opposite way.
  if (const auto pill = pill_holding(p); pill != b.styles.end()) {
    c = pill->end;
  } else if (const auto seg = word_segment_after(t, p); seg && seg->kind == WordSegmentKind::Word) {
    c = seg->end;
    // A pill that begins inside the word cuts the step short; c shrinks with each hit, so the
    // nearest pill wins whatever the order of the styles.
    for (const EditSpan& s : b.styles)
      if (is_pill(s) && s.start > p && s.start < c) c = s.start;
  }
  while (c < t.size() && pill_holding(c) == b.styles.end()) {
    const std::optional<WordSegment> seg = word_segment_after(t, c);
    if (!seg || seg->kind == WordSegmentKind::Word) break;
    c = seg->end;
  }
  return c;
}

// Each pass returns or lowers p. In "ab, cd" from 6 the last segment starts at 4, which is the
// answer; from 4 the gaps move p to 3 and 2, and "ab" then gives 0.
std::uint64_t prev_word_start(const EditBuffer& b, std::uint64_t p) {
  const std::string_view t = b.text;
  if (hidden_text(b)) return 0;
  p = std::min<std::uint64_t>(p, t.size());
  for (;;) {
    for (const EditSpan& s : b.styles)
      if (is_pill(s) && s.start < p && p <= s.end) return s.start;
    if (p == 0) return 0;
    if (t[p - 1] == '\n') {
      p = prev_grapheme_boundary(t, p);
      continue;
    }
    const std::uint64_t line = line_start_before(t, p);
    // Only the text up to p is segmented, so the entry before the last is where the last segment
    // starts; a single entry means it starts with the line.
    const std::vector<std::uint32_t> bounds = word_boundaries(t.substr(line, p - line));
    const std::uint64_t start = line + (bounds.size() >= 2 ? bounds[bounds.size() - 2] : 0);
    if (!holds_alphanumeric(t.substr(start, p - start))) {
      p = start;
      continue;
    }
    std::uint64_t result = start;
    for (const EditSpan& s : b.styles)
      if (is_pill(s) && s.end > start && s.end < p) result = std::max(result, s.end);
    return result;
  }
}

// Judged by length: the end of the last paragraph, or the size of a single layout's text, must
// equal the display offset of the buffer's end. An empty paragraph list never fits.
const TextRef* fitting_layout(const EditBuffer& b, const TextRef* layout) {
  if (layout == nullptr || b.composition) return nullptr;
  std::uint64_t shown = 0;
  if (layout->list != nullptr && !layout->list->paragraphs.empty())
    shown = layout->list->paragraphs.back().end;
  else if (layout->list == nullptr && layout->layout != nullptr)
    shown = layout->layout->text.size();
  else
    return nullptr;
  return shown == b.text_to_display_offset(b.text.size()) ? layout : nullptr;
}

std::uint64_t logical_step(const EditBuffer& b, bool forward, bool by_word) {
  if (forward) return by_word ? next_word_start(b, b.head) : next_grapheme_boundary(b.text, b.head);
  return by_word ? prev_word_start(b, b.head) : prev_grapheme_boundary(b.text, b.head);
}

namespace {

// A display offset the layout answered, as a text offset of the buffer.
std::uint64_t text_offset_of(const EditBuffer& b, std::uint64_t display) {
  return floor_boundary(b.text, b.display_to_text_offset(display));
}

// A word step that ends a word goes on past the gap after it (at most a
// bounded number of steps, should a layout keep answering one place).
PlacedStep pass_white_space(const EditBuffer& b, const TextRef& layout, PlacedStep step,
                            bool forward) {
  constexpr int kMostSteps = 256;
  for (int i = 0; i < kMostSteps && paragraphs_word_stop(layout, step.offset); ++i) {
    const std::optional<VisualStep> again =
        paragraphs_visual_step(layout, step.offset, step.upstream, forward, true, hidden_text(b));
    const PlacedStep* placed = again ? std::get_if<PlacedStep>(&*again) : nullptr;
    if (placed == nullptr || placed->offset == step.offset) break;
    step = *placed;
  }
  return step;
}

}  // namespace

std::optional<CaretTarget> visual_step(const EditBuffer& b, const TextRef* layout, bool forward,
                                       bool by_word) {
  // The layout knows no pills, which word steps pass whole.
  if (layout == nullptr || (by_word && std::ranges::any_of(b.styles, is_pill))) return std::nullopt;
  const std::optional<VisualStep> step =
      paragraphs_visual_step(*layout, b.text_to_display_offset(b.head), b.caret_upstream, forward,
                             by_word, hidden_text(b));
  if (!step) return std::nullopt;
  // A logical step brings its own direction, which is used instead of the key's.
  if (const auto* logical = std::get_if<LogicalStep>(&*step))
    return CaretTarget{logical_step(b, logical->forward, by_word), false};
  PlacedStep placed = std::get<PlacedStep>(*step);
  if (by_word) placed = pass_white_space(b, *layout, placed, forward);
  return CaretTarget{text_offset_of(b, placed.offset), placed.upstream};
}

std::uint64_t line_boundary(const EditBuffer& b, const TextRef* layout, bool toward_end) {
  const std::string_view t = b.text;
  if (hidden_text(b)) return toward_end ? t.size() : 0;
  const std::uint64_t at = std::min<std::uint64_t>(b.head, t.size());
  if (layout != nullptr)
    return text_offset_of(
        b, paragraphs_line_boundary(*layout, b.text_to_display_offset(at), toward_end));
  return toward_end ? line_end_after(t, at) : line_start_before(t, at);
}

void move_head(EditBuffer& b, std::uint64_t target, bool extend) {
  for (const EditSpan& s : b.styles) {
    // With a pill from 4 to 9, a target of 6 becomes 9 when coming from 2 and 4 when coming from
    // 12. This needs the old head, so it runs before the head is overwritten.
    if (is_pill(s) && s.start < target && target < s.end) {
      target = b.head < target ? s.end : s.start;
      break;
    }
  }
  b.head = target;
  if (!extend) b.anchor = target;
  b.snap_selection_to_pills();
  b.typing_styles.reset();
  b.caret_upstream = false;
}

namespace {

// The end a selection collapses to on Left or Right: on one line the one
// further in the direction of travel on screen; across lines the
// paragraph's direction decides.
std::uint64_t collapsed_end(const EditBuffer& b, bool forward, const TextRef* layout) {
  const auto [s, e] = b.selection_range();
  if (layout == nullptr || hidden_text(b)) return forward ? e : s;
  const CaretRect start = paragraphs_caret_rect(*layout, b.text_to_display_offset(s), false, 1);
  const CaretRect end = paragraphs_caret_rect(*layout, b.text_to_display_offset(e), true, 1);
  // If the end lies left of the start, say x 20 against 80, forward takes the start at 80 and
  // backward the end at 20. Less than 1 apart in y counts as one line.
  if (std::abs(start.y0 - end.y0) < 1) return forward == (end.x0 >= start.x0) ? e : s;
  const bool rtl =
      paragraphs_locate_offset(*layout, b.text_to_display_offset(b.head)).direction == 1;
  return forward != rtl ? e : s;
}

}  // namespace

void finish_move(EditBuffer& b, CaretTarget target, bool extend, bool forward,
                 const TextRef* layout) {
  if (extend || b.anchor == b.head) {
    move_head(b, target.offset, extend);
    // move_head clears the upstream flag, so it is set afterwards, and only if no pill moved the
    // head elsewhere.
    if (b.head == target.offset) b.caret_upstream = target.upstream;
  } else {
    b.anchor = b.head = collapsed_end(b, forward, layout);
    b.caret_upstream = false;
  }
  b.typing_styles.reset();
}

void vertical_move(EditBuffer& b, const TextRef* layout, bool down, bool extend, bool line_chord,
                   std::optional<float> goal) {
  const std::uint64_t length = b.text.size();
  std::uint64_t target = down ? length : 0;
  std::optional<float> kept;
  if (!line_chord && !hidden_text(b) && layout != nullptr) {
    const VerticalMove move =
        paragraphs_vertical_move(*layout, b.text_to_display_offset(b.head), down, goal);
    if (move.moved) {
      target = text_offset_of(b, move.offset);
      // A step that maps back to the same text offset would leave the caret in place, so it goes
      // to the text's end or start instead.
      if (target == b.head) target = down ? length : 0;
      kept = move.goal_x;
    } else {
      target = length;
    }
  }
  b.head = target;
  if (!extend) b.anchor = target;
  b.snap_selection_to_pills();
  b.typing_styles.reset();
  if (!extend) b.caret_upstream = false;
  // Only a layout step that moved hands on a column; any other press clears it.
  b.goal_x = kept;
}

}  // namespace tarn
