/*
 * Converts between source text and display text, in which each marked range gains three bytes
 * before it and three after. wrap_isolates builds the display text, display_offset and
 * display_range map into it, and source_offset maps back. The mappings walk the same marks that
 * built the text, so both must come from one list, relative to the paragraph's start.
 */
#include "tarn-text/paragraphs/isolates.h"

#include <algorithm>

#include "base/fatal.h"
#include "platform/textlayout/unicode.h"

namespace tarn {

namespace {

constexpr std::string_view kFsi = "\xE2\x81\xA8";
constexpr std::string_view kPdi = "\xE2\x81\xA9";

bool no_marks(const ParagraphView& view) {
  return view.marks == nullptr || view.marks->empty();
}

// An offset at a mark's start stays before the opening isolate, and one at its end lands after the
// closing one. For the mark (2, 5), 2 stays 2, 3 becomes 6 and 5 becomes 11.
uint64_t shift_through_marks(const Marks& marks, uint64_t a) {
  uint64_t shifted = a;
  for (auto [s, e] : marks) {
    if (s < a) shifted += 3;
    if (a >= e) shifted += 3;
  }
  return shifted;
}

}  // namespace

std::string wrap_isolates(std::string_view paragraph, const Marks& marks) {
  std::string out;
  out.reserve(paragraph.size() + 6 * marks.size());
  uint32_t at = 0;
  for (auto [s, e] : marks) {
    bool ordered = at <= s && s <= e && e <= paragraph.size();
    if (!ordered || !textlayout::is_char_boundary(paragraph, s) ||
        !textlayout::is_char_boundary(paragraph, e))
      base::fatal("wrap_isolates: marks out of order or off a character boundary");
    out.append(paragraph.substr(at, s - at));
    out.append(kFsi);
    out.append(paragraph.substr(s, e - s));
    out.append(kPdi);
    at = e;
  }
  out.append(paragraph.substr(at));
  return out;
}

uint64_t display_offset(const ParagraphView& view, uint64_t source) {
  if (view.single) return source;
  // std::clamp requires its lower bound not to exceed the upper one.
  if (view.end < view.start) base::fatal("display_offset: paragraph ends before it starts");
  uint64_t a = std::clamp(source, view.start, view.end) - view.start;
  return no_marks(view) ? a : shift_through_marks(*view.marks, a);
}

uint64_t source_offset(const ParagraphView& view, uint64_t display) {
  if (view.single) return display;
  // c counts the isolate bytes already passed. For the mark (2, 5), display offsets 3 to 5 give 2,
  // 6 gives 3, 8 to 11 give 5, and 12 gives 6.
  uint64_t x = display, c = 0;
  if (!no_marks(view)) {
    for (auto [s, e] : *view.marks) {
      if (x <= c + s) return view.start + (x - c);
      if (x <= c + s + 3) return view.start + s;
      if (x < c + e + 3) return view.start + (x - c - 3);
      if (x <= c + e + 6) return view.start + e;
      c += 6;
    }
  }
  return view.start + (x - c);
}

std::optional<std::pair<uint64_t, uint64_t>> display_range(const ParagraphView& view,
                                                           uint64_t start, uint64_t end) {
  if (view.single) {
    if (start >= end) return std::nullopt;
    return std::pair{start, end};
  }
  if (start >= view.end || start >= end || view.start >= end) return std::nullopt;
  uint64_t a = std::max(start, view.start) - view.start;
  uint64_t b = std::min(end, view.end) - view.start;
  if (no_marks(view)) return std::pair{a, b};
  return std::pair{shift_through_marks(*view.marks, a), shift_through_marks(*view.marks, b)};
}

}  // namespace tarn
