#include "tarn-edit/caret_motion.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "base/utf8.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/edit_modes.h"
#include "tarn-edit/graphemes.h"
#include "tarn-edit/text_offsets.h"
#include "tarn-text/segmenter/icu.h"

namespace tarn {
namespace {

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
  const std::uint64_t end = p + word_boundaries(line).front();
  const bool word = holds_alphanumeric(text.substr(p, end - p));
  return WordSegment{end, word ? WordSegmentKind::Word : WordSegmentKind::Gap};
}

std::uint64_t next_word_start(const EditBuffer& b, std::uint64_t p) {
  const std::string_view t = b.text;
  if (hidden_text(b)) return t.size();
  p = std::min<std::uint64_t>(p, t.size());
  const auto pill_holding = [&](std::uint64_t at) {
    return std::ranges::find_if(
        b.styles, [&](const EditSpan& s) { return is_pill(s) && s.start <= at && at < s.end; });
  };
  std::uint64_t c = p;
  if (const auto pill = pill_holding(p); pill != b.styles.end()) {
    c = pill->end;
  } else if (const auto seg = word_segment_after(t, p); seg && seg->kind == WordSegmentKind::Word) {
    c = seg->end;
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

std::uint64_t line_boundary(const EditBuffer& b, bool toward_end) {
  const std::string_view t = b.text;
  if (hidden_text(b)) return toward_end ? t.size() : 0;
  const std::uint64_t at = std::min<std::uint64_t>(b.head, t.size());
  return toward_end ? line_end_after(t, at) : line_start_before(t, at);
}

void move_head(EditBuffer& b, std::uint64_t target, bool extend) {
  for (const EditSpan& s : b.styles) {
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

void finish_move(EditBuffer& b, std::uint64_t target, bool extend, bool forward) {
  if (extend || b.anchor == b.head) {
    move_head(b, target, extend);
  } else {
    const auto [s, e] = b.selection_range();
    b.anchor = b.head = forward ? e : s;
    b.caret_upstream = false;
  }
  b.typing_styles.reset();
}

// Without a layout every vertical step runs to the text's end or start.
void vertical_move(EditBuffer& b, bool down, bool extend) {
  const std::uint64_t target = down ? b.text.size() : 0;
  b.head = target;
  if (!extend) b.anchor = target;
  b.snap_selection_to_pills();
  b.typing_styles.reset();
  if (!extend) b.caret_upstream = false;
  b.goal_x.reset();
}

}  // namespace tarn
