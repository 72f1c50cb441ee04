/*
 * Turns a byte offset into the half-open byte range that a press selects. The offset is clamped
 * and moved back to a character start, then the paragraph is found by its '\n' breaks or the word
 * by the segmenter's boundaries. For a node, a word's ends are then trimmed by the spans that
 * copying leaves out.
 */
#include "tarn/runtime/field/press_units.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "tarn-text/segmenter/icu.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

bool continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The start of the character that holds byte `p`.
std::uint64_t char_start(std::string_view text, std::uint64_t p) {
  while (p > 0 && p < text.size() && continuation(text[p]))
    --p;
  return p;
}

std::uint64_t previous_char(std::string_view text, std::uint64_t p) {
  return p == 0 ? 0 : char_start(text, p - 1);
}

ByteOffsets paragraph_at(std::string_view text, std::uint64_t p) {
  // Searching from p - 1 keeps a press on a '\n' in the paragraph it ends: in "ab\ncd", p = 2
  // gives {0, 3}.
  const std::size_t before = p == 0 ? std::string_view::npos : text.rfind('\n', p - 1);
  const std::uint64_t start = before == std::string_view::npos ? 0 : before + 1;
  const std::size_t after = text.find('\n', p);
  return {start, after == std::string_view::npos ? text.size() : after + 1};
}

bool line_break(char c) {
  return c == '\n' || c == '\r';
}

ByteOffsets word_at(std::string_view text, std::uint64_t p) {
  // A press on the break that ends a line takes the line's last word.
  if (p < text.size() && line_break(text[p]) && p > 0 && text[p - 1] != '\n') {
    p = previous_char(text, p);
    // In "ab\r\n" a press on the '\n' steps over the '\r' as well and lands on 'b'. On an empty
    // line the '\n' just before stops the step.
    if (text[p] == '\r' && p > 0 && text[p - 1] != '\n') p = previous_char(text, p);
  }
  const std::vector<std::uint32_t> bounds = word_boundaries(text);
  if (bounds.empty()) return {p, p};
  if (bounds.back() <= p) {
    const std::uint64_t start = bounds.size() >= 2 ? bounds[bounds.size() - 2] : 0;
    return {start, bounds.back()};
  }
  // A p on a boundary takes the segment that starts there: with boundaries 0, 2, 3 and 5, p = 2
  // gives {2, 3}.
  const auto after = std::ranges::upper_bound(bounds, p);
  const std::uint64_t start = after == bounds.begin() ? 0 : *std::prev(after);
  return {start, *after};
}

}  // namespace

ByteOffsets unit_range_in_text(std::string_view text, std::uint64_t offset, SelectionUnit unit) {
  std::uint64_t p = char_start(text, std::min<std::uint64_t>(offset, text.size()));
  if (unit == SelectionUnit::Character) return {p, p};
  if (p == text.size() && !text.empty()) p = previous_char(text, p);
  return unit == SelectionUnit::Paragraph ? paragraph_at(text, p) : word_at(text, p);
}

ByteOffsets unit_range_at(const RetainedNode& node, std::uint64_t offset, SelectionUnit unit) {
  const std::string_view text = node.text ? std::string_view((*node.text)->text) : "";
  const ByteOffsets range = unit_range_in_text(text, offset, unit);
  if (unit != SelectionUnit::Word || !node.text || !(*node.text)->extras) return range;
  const std::vector<ByteSpan>& excluded = (*(*node.text)->extras)->copy_excluded;
  auto [start, end] = range;
  // Trimming by one span can bring an end into another, so passes repeat until neither end moves.
  // For {0, 10} with spans {3, 5} and {0, 3}, the first pass moves the start to 3 and the second
  // to 5. Each move shrinks the range, so the loop ends.
  for (bool moved = true; moved;) {
    moved = false;
    for (const ByteSpan& e : excluded) {
      if (e.start <= start && start < e.end && start < end) {
        start = std::min<std::uint64_t>(e.end, end);
        moved = true;
      }
      if (e.start < end && end <= e.end && start < end) {
        end = std::max<std::uint64_t>(e.start, start);
        moved = true;
      }
    }
  }
  return start < end ? ByteOffsets{start, end} : range;
}

}  // namespace tarn
