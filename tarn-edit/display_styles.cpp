#include "tarn-edit/display_styles.h"

#include <algorithm>

#include "tarn-edit/text_offsets.h"

namespace tarn {

namespace {

// Bold reads as bold over any base: at least semibold, at most black.
constexpr float kBoldStep = 250.0f;
constexpr float kBoldLightest = 600.0f;
constexpr float kBoldHeaviest = 900.0f;
constexpr float kCodePadding = 2.0f;
constexpr float kLinkUnderlineAlpha = 0.65f;

SpanColor span_color(Color c) {
  return {c.r, c.g, c.b, c.a};
}

TextSpan span_over(std::uint64_t start, std::uint64_t end) {
  TextSpan span;
  span.start = static_cast<std::uint32_t>(start);
  span.end = static_cast<std::uint32_t>(end);
  return span;
}

// A code block's line: monospace in the code colour, no background.
TextSpan code_line_span(std::uint64_t start, std::uint64_t end, const FieldTheme& theme) {
  TextSpan span = span_over(start, end);
  if (theme.code_text) span.color = span_color(*theme.code_text);
  span.monospace = true;
  return span;
}

// The block kinds of the display lines; around a composition the
// paragraphs the replaced selection joins keep one entry.
std::vector<BlockStyle> display_line_kinds(const EditBuffer& b, std::string_view shown) {
  const std::uint64_t lines = line_feeds(shown) + 1;
  std::vector<BlockStyle> kinds = b.blocks;
  if (kinds.empty()) return std::vector<BlockStyle>(lines);
  if (b.composition) {
    const auto [s, e] = b.selection_range();
    const std::uint64_t first = paragraph_of(b.text, s);
    const std::uint64_t last = paragraph_of(b.text, e);
    if (last > first && first + 1 < kinds.size())
      kinds.erase(kinds.begin() + static_cast<std::ptrdiff_t>(first + 1),
                  kinds.begin() +
                      static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(last + 1, kinds.size())));
  }
  kinds.resize(lines);
  return kinds;
}

}  // namespace

void push_style(std::uint64_t start, std::uint64_t end, const StyleMark& style,
                const FieldTheme& theme, float base_weight, DisplayStyles& out) {
  if (start >= end) return;
  TextSpan span = span_over(start, end);
  switch (style.kind) {
    case StyleKind::Bold:
      span.weight = std::clamp(base_weight + kBoldStep, kBoldLightest, kBoldHeaviest);
      break;
    case StyleKind::Italic:
      span.italic = true;
      break;
    case StyleKind::Underline:
      // All zero: the element builder puts the text's colour in.
      span.underline = SpanUnderline{SpanColor{0, 0, 0, 0}, 0, 0};
      break;
    case StyleKind::Strikethrough:
      out.strikes.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)});
      return;
    case StyleKind::Code:
      if (theme.code_text) span.color = span_color(*theme.code_text);
      span.background = SpanBackground{span_color(theme.code_background), 0};
      span.background_padding = kCodePadding;
      span.monospace = true;
      break;
    case StyleKind::Link: {
      span.color = span_color(theme.link);
      SpanColor line = span_color(theme.link);
      line.a = kLinkUnderlineAlpha;
      span.underline = SpanUnderline{line, 0, 0};
      out.links.push_back({start, end, style.text});
      break;
    }
    case StyleKind::Pill:
      return;
  }
  out.spans.push_back(span);
}

DisplayStyles EditBuffer::display_styles(float base_weight, const FieldTheme& theme) const {
  DisplayStyles out;
  if (secure) return out;
  for (const EditSpan& s : styles) {
    for (const DisplayRange& r : display_ranges(s.start, s.end))
      push_style(r.start, r.end, s.mark(), theme, base_weight, out);
  }
  const DisplayText shown = display_text();
  if (composition && !composition->text.empty() && shown.composition) {
    const auto [cs, ce] = *shown.composition;
    for (const StyleMark& m : active_styles()) {
      if (m.kind != StyleKind::Pill) push_style(cs, ce, m, theme, base_weight, out);
    }
  }
  out.line_kinds = display_line_kinds(*this, shown.text);
  std::uint64_t line_start = 0;
  for (const BlockStyle& kind : out.line_kinds) {
    const std::uint64_t line_end = line_end_after(shown.text, line_start);
    if (kind.kind == BlockKind::CodeBlock && line_end > line_start)
      out.spans.push_back(code_line_span(line_start, line_end, theme));
    line_start = line_end + 1;
  }
  return out;
}

}  // namespace tarn
