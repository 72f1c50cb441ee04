/*
 * Turns laid-out text into accessibility runs, each with parallel lists of byte lengths, positions
 * and widths. element_text_runs chooses the string that matches the layout, checks with
 * layout_text_coverage that both end at the same byte, and has text_runs walk paragraphs, lines
 * and clusters; paragraphs not yet laid out are estimated from ASCII advances. On the way layout
 * offsets become text offsets, and layout units are divided by k. The runs must cover the string
 * without gaps, because run_position_of_offset finds a byte by adding up entry lengths. line_piece
 * instead makes one run of a single line.
 */
#include "tarn/runtime/a11y/a11y_text_runs.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "base/utf8.h"
#include "platform/textlayout/breaks.h"
#include "platform/textlayout/layout.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn/runtime/a11y/a11y_long_field.h"
#include "tarn/runtime/field/caret.h"
#include "tarn/runtime/field/field_scroll.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

namespace {

using Marks = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// An entry's length is stored in one byte, so a longer stretch of text needs several entries.
constexpr std::size_t kEntryLimit = 255;
constexpr std::size_t kInsertionSortLimit = 20;

// One cluster of one line, in text offsets and window units from the
// line's offset.
struct ClusterSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  float x = 0.0f;
  float width = 0.0f;
  bool word_start = false;
  atspi::TextDirection direction = atspi::TextDirection::LeftToRight;
};

struct LineSpans {
  std::vector<ClusterSpan> spans;
  // The largest pen reached, layout units from the line's box.
  float right_extent = 0.0f;
};

// A layout's word beginnings, layout offsets: the UAX #29 boundaries
// (and the text's start) where a cluster that is not white space begins.
// Every cluster asks, so the boundaries are kept as one mark a byte.
class WordStarts {
 public:
  // There is one slot more than the text has bytes, so a boundary at the very end has a place and
  // marks_[0] exists even for an empty text.
  explicit WordStarts(std::string_view text) : marks_(text.size() + 1, false) {
    marks_[0] = true;
    for (const std::uint32_t at : textlayout::uax29_word_boundaries(text))
      if (at < marks_.size()) marks_[at] = true;
  }
  [[nodiscard]] bool at(std::uint32_t offset) const {
    return offset < marks_.size() && marks_[offset];
  }

 private:
  std::vector<bool> marks_;
};

// A paragraph's layout offset in the element's text.
struct OffsetMap {
  // Held by reference, so the view must outlive the map.
  const ParagraphView& view;
  [[nodiscard]] std::uint64_t operator()(std::uint64_t p) const { return source_offset(view, p); }
};

template <typename T>
void sort_spans(std::vector<T>& spans) {
  const auto by_start = [](const T& a, const T& b) { return a.start < b.start; };
  // On a short line already in order the insertion pass makes one comparison a span. It also keeps
  // spans with equal starts in their order, which std::sort does not promise for longer lines.
  if (spans.size() > kInsertionSortLimit) {
    std::sort(spans.begin(), spans.end(), by_start);
    return;
  }
  for (std::size_t i = 1; i < spans.size(); ++i) {
    T v = spans[i];
    std::size_t j = i;
    for (; j > 0 && by_start(v, spans[j - 1]); --j)
      spans[j] = spans[j - 1];
    spans[j] = v;
  }
}

// Walks the line's runs from left to right to place each cluster, then sorts the spans into text
// order. Spans come out in window units, while right_extent stays in layout units for the callers
// to convert.
LineSpans line_spans(const textlayout::Layout& layout, const textlayout::Line& line,
                     const OffsetMap& map, std::uint64_t line_end, float k,
                     const WordStarts& words) {
  LineSpans out;
  // Starting from the line's offset gives a line without clusters a width of zero once callers
  // subtract that offset.
  out.right_extent = line.offset;
  for (std::uint32_t i = line.items.start; i < line.items.end && i < layout.line_items.size();
       ++i) {
    const textlayout::LineItem& item = layout.line_items[i];
    if (item.kind != textlayout::LineItem::Kind::Run || item.index >= layout.runs.size()) continue;
    const textlayout::Run& run = layout.runs[item.index];
    // Each run sets its pen from its own x, so skipped items do not shift the runs after them.
    float pen = line.offset + line.indent + item.x;
    const std::uint32_t first = item.clusters.start;
    const std::uint32_t last = std::min<std::uint32_t>(
        item.clusters.end, static_cast<std::uint32_t>(layout.clusters.size()));
    for (std::uint32_t n = 0; first + n < last; ++n) {
      // A right-to-left run is read backwards so that the pen still moves from left to right:
      // clusters 4, 5 and 6 are placed in the order 6, 5, 4.
      const std::uint32_t c = run.rtl() ? last - 1 - n : first + n;
      const textlayout::Cluster& cluster = layout.clusters[c];
      const float advance = cluster.advance + layout.justify_extra(line, cluster);
      // Spans carry offsets in the element's text, but word starts are looked up by the unmapped
      // layout offset, because the marks were made from the layout's own text.
      const std::uint64_t start = map(cluster.text.start);
      const std::uint64_t end = map(cluster.text.end);
      // A cluster that covers no text bytes or reaches past the line's end gets no span. The pen
      // moves on all the same, so later clusters keep their places.
      if (end > start && start < line_end && end <= line_end) {
        out.spans.push_back({.start = start,
                             .end = end,
                             .x = (pen - line.offset) / k,
                             .width = advance / k,
                             .word_start = !cluster.whitespace && words.at(cluster.text.start),
                             .direction = run_direction(run.rtl())});
      }
      pen += advance;
      out.right_extent = std::max(out.right_extent, pen);
    }
  }
  // Both users of the spans fill gaps and skip overlaps with a cursor that only moves forward,
  // which needs rising text offsets.
  sort_spans(out.spans);
  return out;
}

// A line that fails this ends its paragraph's runs in shaped_paragraph_runs and gives no piece in
// line_piece.
bool finite_line(const textlayout::Line& line) {
  return std::isfinite(line.metrics.top) && std::isfinite(line.metrics.bottom) &&
         line.metrics.bottom >= line.metrics.top;
}

// The right end of the last entry, measured from the run's own origin; zero for a run without
// entries.
float last_end(const A11yTextRun& run) {
  if (run.char_positions.empty()) return 0.0f;
  return run.char_positions.back() + run.char_widths.back();
}

// Adds `bytes` to the last entry when it stays within an entry's limit.
bool merge_into_last(A11yTextRun& run, std::uint64_t bytes) {
  // A last entry of 250 bytes can take 5 more but not 6. On failure the run is unchanged and the
  // caller must add the bytes in another way, or the lengths no longer cover the text.
  if (run.char_lengths.empty() || run.char_lengths.back() + bytes > kEntryLimit) return false;
  run.char_lengths.back() = static_cast<std::uint8_t>(run.char_lengths.back() + bytes);
  return true;
}

// A word start is noted before its entry is pushed, and a push of an empty byte range adds no
// entry, so an index may be left pointing past the list.
void drop_late_word_starts(A11yTextRun& run) {
  std::erase_if(run.word_starts, [&](std::uint8_t w) { return w >= run.char_lengths.size(); });
}

struct LineBox {
  float x = 0.0f;
  float y = 0.0f;
  float height = 0.0f;
};

// The runs of one line, split where the direction changes, in logical
// order.
void runs_of_line(const LineSpans& line_spans, std::uint64_t line_start, std::uint64_t line_end,
                  const LineBox& box, float k, float line_offset, atspi::TextDirection direction,
                  bool first_line, std::string_view text, std::vector<A11yTextRun>& out) {
  const auto& spans = line_spans.spans;
  // A line without spans, such as an empty one, still gets a run so that its bytes and its box are
  // not lost. It takes the paragraph's direction, and its entries have no width.
  if (spans.empty()) {
    A11yTextRun run;
    run.start = line_start;
    run.end = line_end;
    push_char_entries(run, text, line_start, line_end, 0.0f, 0.0f);
    run.x = box.x;
    run.y = box.y;
    run.height = box.height;
    run.width = std::max(line_spans.right_extent - line_offset, 0.0f) / k;
    run.direction = direction;
    out.push_back(std::move(run));
    return;
  }
  std::uint64_t cur = line_start;
  bool first_group = true;
  for (std::size_t g = 0; g < spans.size();) {
    std::size_t g_end = g;
    while (g_end < spans.size() && spans[g_end].direction == spans[g].direction)
      ++g_end;
    const bool rtl = spans[g].direction == atspi::TextDirection::RightToLeft;
    // The group's box is measured before any entry is made, because right-to-left positions count
    // from its right edge.
    float x_min = spans[g].x;
    float x_max = spans[g].x + std::max(spans[g].width, 0.0f);
    for (std::size_t i = g; i < g_end; ++i) {
      x_min = std::min(x_min, spans[i].x);
      x_max = std::max(x_max, spans[i].x + std::max(spans[i].width, 0.0f));
    }
    // An extent that is not finite collapses the run's box to zero width at the line's left edge.
    if (!std::isfinite(x_min) || !std::isfinite(x_max)) x_min = x_max = 0.0f;
    A11yTextRun run;
    run.start = cur;
    run.width = std::max(x_max - x_min, 0.0f);
    // An entry a cluster, and one more for the line's break.
    const std::size_t entries = g_end - g + 1;
    run.char_lengths.reserve(entries);
    run.char_positions.reserve(entries);
    run.char_widths.reserve(entries);
    for (std::size_t i = g; i < g_end; ++i) {
      const ClusterSpan& span = spans[i];
      // Several clusters can map to the same text bytes; those already covered must not be counted
      // twice.
      if (span.end <= cur) continue;
      const float w = std::max(span.width, 0.0f);
      // Positions run in reading direction. In a group from x = 10 to 40, a cluster at 30 with
      // width 10 sits at 20 when read left to right and at 0 when read right to left.
      const float pos = std::max(rtl ? x_max - (span.x + w) : span.x - x_min, 0.0f);
      std::uint64_t from = std::max(span.start, cur);
      // Bytes that no cluster covers still need an entry. With cur = 5 and a span 8..9, the last
      // entry grows by 3 bytes; at the start of a run the span's own entry covers 5..9 instead. If
      // neither fits the limit, the gap gets entries of zero width.
      if (span.start > cur) {
        const std::uint64_t gap = span.start - cur;
        if (merge_into_last(run, gap)) {
        } else if (run.char_lengths.empty() && span.end - cur <= kEntryLimit) {
          from = cur;
        } else {
          push_char_entries(run, text, cur, span.start, last_end(run), 0.0f);
        }
      }
      // The first entry of a paragraph carries no word start, as in the estimate, which skips the
      // boundary at 0. Later lines and later direction groups may have one at entry 0.
      const bool paragraph_first = first_line && first_group && run.char_lengths.empty();
      if (span.word_start && run.char_lengths.size() < 256 && !paragraph_first) {
        run.word_starts.push_back(static_cast<std::uint8_t>(run.char_lengths.size()));
      }
      push_char_entries(run, text, from, std::min<std::uint64_t>(span.end, text.size()), pos, w);
      cur = span.end;
    }
    const bool last_group = g_end == spans.size();
    // What is left of the line, such as its break, joins the last entry or follows at the run's
    // far end with no width. Bytes left between two groups are taken up by the next group instead.
    if (last_group && line_end > cur) {
      if (!merge_into_last(run, line_end - cur)) {
        push_char_entries(run, text, cur, line_end, run.width, 0.0f);
      }
      cur = line_end;
    }
    run.end = cur;
    drop_late_word_starts(run);
    run.x = x_min + box.x;
    run.y = box.y;
    run.height = box.height;
    run.direction = spans[g].direction;
    // a11y_text_nodes.cpp joins neighbouring runs of one line by this flag.
    run.continues_line = !first_group;
    out.push_back(std::move(run));
    first_group = false;
    g = g_end;
  }
}

// The runs of one shaped paragraph; a line past the text's end ends it.
void shaped_paragraph_runs(const ParagraphView& p, const textlayout::Layout& layout,
                           std::string_view text, const TextOrigin& origin,
                           std::vector<A11yTextRun>& out) {
  const OffsetMap map{p};
  const WordStarts words(layout.text);
  const float k = origin.k;
  for (std::size_t l = 0; l < layout.lines.size(); ++l) {
    const textlayout::Line& line = layout.lines[l];
    if (!finite_line(line)) break;
    const std::uint64_t start = map(line.text.start);
    const std::uint64_t end = map(line.text.end);
    // Stopping here leaves the runs short of the text, which the byte total in element_text_runs
    // then detects.
    if (text.size() < end) break;
    const LineBox box{line.offset / k + origin.x, (p.top + line.metrics.top) / k + origin.y,
                      (line.metrics.bottom - line.metrics.top) / k};
    runs_of_line(line_spans(layout, line, map, end, k, words), start, end, box, k, line.offset,
                 run_direction(p.direction == 1), l == 0, text, out);
  }
}

// The estimate of an unshaped paragraph from the ASCII advances: false
// when it cannot be made, which ends the whole collection.
bool estimated_paragraph_runs(const Paragraph& p, const AsciiAdvances& table, std::string_view text,
                              const TextOrigin& origin, double& acc,
                              std::vector<A11yTextRun>& out) {
  // acc is the top of the next line in layout units and is shared by all paragraphs of one
  // text_runs call. Runs already added stay in the list when the estimate fails.
  const float k = origin.k;
  std::uint64_t at = p.start;
  const std::uint64_t end = std::min<std::uint64_t>(p.end, text.size());
  while (true) {
    std::uint64_t seg_end = text.find('\n', at);
    if (seg_end == std::string_view::npos || seg_end > end) seg_end = end;
    std::uint64_t content_end = seg_end;
    // In "ab\r\ncd" the newline is found at 3 and the content ends at 2, so the carriage return is
    // counted with the break and not as a character.
    if (seg_end < end && content_end > at && text[content_end - 1] == '\r') --content_end;
    const std::string_view segment = text.substr(at, content_end - at);
    A11yTextRun run;
    run.start = at;
    float pen = 0.0f;
    for (char c : segment) {
      const auto byte = static_cast<std::uint8_t>(c);
      // Control characters, tabs among them, and bytes outside ASCII have no advance to estimate
      // from.
      if (byte < 0x20 || byte > 0x7E) return false;
      run.char_lengths.push_back(1);
      run.char_positions.push_back(std::max(pen / k, 0.0f));
      run.char_widths.push_back(table.advance(byte) / k);
      pen += table.advance(byte);
    }
    // Each character here is one byte and one entry, so a byte boundary in the segment serves
    // directly as an entry index.
    for (std::uint32_t w : textlayout::uax29_word_boundaries(segment)) {
      if (w > 0 && w < 256 && w < run.char_lengths.size()) {
        run.word_starts.push_back(static_cast<std::uint8_t>(w));
      }
    }
    run.width = last_end(run);
    // For the last segment this reads past the paragraph's end and takes in the break that
    // separates it from the next one. text_runs therefore adds no break after an estimated
    // paragraph.
    const std::uint64_t brk = line_break_length(text, content_end);
    run.end = content_end + brk;
    if (brk > 0) {
      run.char_lengths.push_back(static_cast<std::uint8_t>(brk));
      run.char_positions.push_back(run.width);
      run.char_widths.push_back(0.0f);
    }
    run.x = origin.x;
    // Only the drawn position is rounded, not the sum, so errors do not build up: with a line
    // height of 18.4 the tops are 0, 18 and 37.
    run.y = static_cast<float>(std::round(acc) / k + origin.y);
    run.height = table.line_height / k;
    acc += table.line_height;
    out.push_back(std::move(run));
    if (seg_end >= end) break;
    at = seg_end + 1;
  }
  return true;
}

}  // namespace

// An offset past the end gives 0, and so does a carriage return without a newline.
std::uint64_t line_break_length(std::string_view text, std::uint64_t at) {
  const std::string_view rest = text.substr(std::min<std::size_t>(at, text.size()));
  if (rest.starts_with("\r\n")) return 2;
  if (rest.starts_with("\n")) return 1;
  return 0;
}

// Splits a..b into entries of at most 255 bytes that end between characters. The first piece takes
// the whole width and the others sit at its right end with none: 600 ASCII bytes become entries of
// 255, 255 and 90. An empty range adds nothing.
void push_char_entries(A11yTextRun& run, std::string_view text, std::uint64_t a, std::uint64_t b,
                       float p, float w) {
  b = std::min<std::uint64_t>(b, text.size());
  bool first = true;
  while (a < b) {
    std::uint64_t end = b;
    if (b - a > kEntryLimit) {
      end = a + kEntryLimit;
      while (end > a && !base::is_utf8_boundary(text, end))
        --end;
      // A character longer than the limit cannot occur in UTF-8; a broken
      // text still moves on.
      if (end == a) end = a + kEntryLimit;
    }
    run.char_lengths.push_back(static_cast<std::uint8_t>(end - a));
    run.char_positions.push_back(first ? p : p + w);
    run.char_widths.push_back(first ? w : 0.0f);
    first = false;
    a = end;
  }
}

TextOrigin text_origin(const RetainedNode& node, float window_scale,
                       const FieldScrollMemory* field_scroll) {
  // The floor keeps the division by d below finite when a node's scale is zero or negative.
  const float d = std::max(node.scale, 0.0001f);
  const float s = window_scale > 0.0f ? window_scale : 1.0f;
  Point at = text_content_origin(node, node.laid_rect, d, s);
  const Semantics* sem = node.semantics ? &**node.semantics : nullptr;
  // The remembered scroll moves the text left only in a single-line field, and is scaled by d to
  // match the origin's units.
  if (field_scroll && sem && sem->edit_field && sem->edit_field->display_buffer.single_line() &&
      field_scroll->holds(node.path.view())) {
    at.x -= field_scroll->last(node.path.view()) * d;
  }
  // k is the number of layout units in one window unit: with a window scale of 2 and a node scale
  // of 1, a layout x of 30 lies 15 from the origin.
  return {at.x, at.y, s / d};
}

// Reports where the layout ends in the text and whether that lies within it. Covering alone does
// not mean the two match, so element_text_runs also compares the length with the text's size.
TextCoverage layout_text_coverage(const MeasuredText& shaped, std::string_view text) {
  if (text.empty()) return {true, 0};
  std::uint64_t length = 0;
  if (const auto* single = std::get_if<TextLayout>(&shaped)) {
    const textlayout::Layout& layout = **single;
    length = layout.lines.empty() ? 0 : layout.lines.back().text.end;
  } else {
    const ParagraphList& list = *std::get<SharedParagraphs>(shaped);
    if (list.paragraphs.empty()) return {true, 0};
    const Paragraph& last = list.paragraphs.back();
    if (!last.laid_out) {
      length = last.end;
    } else {
      // An empty last paragraph, or one without lines, ends where it starts.
      length = last.start;
      const textlayout::Layout& layout = *last.layout;
      if (last.end > last.start && !layout.lines.empty()) {
        const ParagraphView view{.marks = &last.marks, .start = last.start, .end = last.end};
        length = source_offset(view, layout.lines.back().text.end);
      }
    }
    // Paragraph ends leave out the break that follows: for "ab\n" with a last paragraph 0..2 the
    // length is 2 + 1 = 3.
    length += line_break_length(text, length);
  }
  return {text.size() >= length, length};
}

std::vector<A11yTextRun> text_runs(const MeasuredText& shaped, std::string_view text,
                                   const TextOrigin& origin) {
  std::vector<A11yTextRun> out;
  if (const auto* single = std::get_if<TextLayout>(&shaped)) {
    const textlayout::Layout& layout = **single;
    const ParagraphView whole{.start = 0,
                              .end = text.size(),
                              .layout = &layout,
                              .top = 0.0f,
                              .height = layout.height,
                              .direction = static_cast<std::uint8_t>(layout.rtl ? 1 : 0),
                              .single = true};
    shaped_paragraph_runs(whole, layout, text, origin, out);
    return out;
  }
  const ParagraphList& list = *std::get<SharedParagraphs>(shaped);
  const AsciiAdvances* table = list.lazy ? (*list.lazy)->advances.get() : nullptr;
  double acc = 0.0;
  for (const Paragraph& p : list.paragraphs) {
    if (!std::isfinite(p.top)) break;
    const std::size_t before = out.size();
    if (!p.laid_out) {
      // Without advances or with a character they do not cover, the walk ends, since later
      // estimated lines would have no known top.
      if (!table || !estimated_paragraph_runs(p, *table, text, origin, acc, out)) break;
      continue;
    }
    const ParagraphView view{.marks = &p.marks,
                             .start = p.start,
                             .end = p.end,
                             .layout = p.layout.get(),
                             .top = p.top,
                             .height = p.height,
                             .direction = p.direction};
    if (p.end > p.start) shaped_paragraph_runs(view, *p.layout, text, origin, out);
    // A paragraph that gave no run gets an empty one, so a blank line still has a place in the
    // list and a run to carry its break.
    if (out.size() == before) out.push_back(empty_paragraph_run(view, origin));
    const std::uint64_t brk = line_break_length(text, p.end);
    // The break becomes a zero-width entry at the run's right end, and the run's end moves with it
    // so that the next paragraph's run starts where this one stops.
    if (brk > 0 && !out.empty()) {
      A11yTextRun& last = out.back();
      last.char_lengths.push_back(static_cast<std::uint8_t>(brk));
      last.char_positions.push_back(last.width);
      last.char_widths.push_back(0.0f);
      last.end += brk;
    }
    // Shaped paragraphs are placed by their own top, but their height must still be added for
    // estimated ones that may follow.
    acc += p.height;
  }
  return out;
}

A11yTextRun empty_paragraph_run(const ParagraphView& p, const TextOrigin& origin) {
  A11yTextRun empty;
  empty.start = empty.end = p.start;
  empty.x = origin.x;
  empty.y = p.top / origin.k + origin.y;
  empty.height = p.height / origin.k;
  empty.direction = run_direction(p.direction == 1);
  return empty;
}

// Unlike runs_of_line, this keeps a line of mixed direction in one run with the paragraph's
// direction, and positions stay measured from the line's left edge. A line past the text's end or
// with an unusable box gives none.
std::optional<A11yTextRun> line_piece(const ParagraphView& p, const textlayout::Layout& layout,
                                      const textlayout::Line& line, std::string_view text,
                                      const TextOrigin& origin) {
  const OffsetMap map{p};
  const std::uint64_t start = map(line.text.start);
  const std::uint64_t end = map(line.text.end);
  if (text.size() < end || !finite_line(line)) return std::nullopt;
  const WordStarts words(layout.text);
  const LineSpans spans = line_spans(layout, line, map, end, origin.k, words);
  A11yTextRun run;
  std::uint64_t cur = start;
  for (const ClusterSpan& span : spans.spans) {
    if (span.end <= cur) continue;
    // A gap at the line's start has no entry to join, so it gets one of its own with zero width at
    // position 0.
    if (span.start > cur && !merge_into_last(run, span.start - cur)) {
      push_char_entries(run, text, cur, span.start, last_end(run), 0.0f);
    }
    const std::size_t count = run.char_lengths.size();
    // count is the index of the entry about to be pushed; a word at the line's very start is not
    // marked.
    if (span.word_start && count >= 1 && count <= 255) {
      run.word_starts.push_back(static_cast<std::uint8_t>(count));
    }
    push_char_entries(run, text, std::max(span.start, cur), span.end, span.x, span.width);
    cur = span.end;
  }
  const float width = std::max(spans.right_extent - line.offset, 0.0f) / origin.k;
  // Adds the bytes after the last span, usually at the right end with no width, and nothing when
  // the spans already reach the line's end.
  push_char_entries(run, text, cur, end, width, 0.0f);
  drop_late_word_starts(run);
  run.start = start;
  run.end = end;
  run.x = line.offset / origin.k + origin.x;
  run.y = (p.top + line.metrics.top) / origin.k + origin.y;
  run.width = width;
  run.height = (line.metrics.bottom - line.metrics.top) / origin.k;
  run.direction = run_direction(p.direction == 1);
  return run;
}

std::optional<ElementTextRuns> element_text_runs(const RetainedNode& node, float window_scale,
                                                 const FieldScrollMemory* field_scroll) {
  if (!node.text || !node.measured_text || is_long_field(node)) return std::nullopt;
  const TextSpec& spec = **node.text;
  const MeasuredText& shaped = *node.measured_text;
  if (const auto* list = std::get_if<SharedParagraphs>(&shaped)) {
    // A lazy list may hold paragraphs that are only estimated, and is accepted for selectable text
    // alone.
    if (spec.selectable == 0 && (*list)->lazy) return std::nullopt;
  }
  const Semantics* sem = node.semantics ? &**node.semantics : nullptr;
  const EditField* field = sem && sem->edit_field ? &*sem->edit_field : nullptr;
  ElementTextRuns out;
  if (!field) {
    out.text = spec.text;
  } else if (field->display_buffer.secure || field->display_buffer.composition) {
    out.text = field->display_buffer.display_text().text;
  } else {
    out.text = std::string(field->display_buffer.text.view());
  }
  if (out.text.size() > kMaxRunText && spec.selectable == 0) return std::nullopt;
  // A layout that is shorter or longer than the string would give runs whose offsets do not match
  // it.
  const TextCoverage coverage = layout_text_coverage(shaped, out.text);
  if (!coverage.covers || coverage.length != out.text.size()) return std::nullopt;
  out.runs = text_runs(shaped, out.text, text_origin(node, window_scale, field_scroll));
  if (out.runs.size() > kMaxTextRuns) return std::nullopt;
  // text_runs stops early without a signal when a line or an estimate fails. Adding up the bytes
  // of the runs finds that, and no runs are better here than a partial text.
  std::uint64_t total = 0;
  for (const A11yTextRun& r : out.runs)
    total += r.end > r.start ? r.end - r.start : 0;
  if (total != out.text.size()) return std::nullopt;
  return out;
}

// Finds the first run that ends after the offset, so an offset between two runs belongs to the
// later one: with runs 0..3 and 3..5, offset 3 is run 1, entry 0. Offset 5 stays in the last run,
// with an index one past its final entry.
std::optional<RunPosition> run_position_of_offset(std::span<const A11yTextRun> runs,
                                                  std::uint64_t offset) {
  if (runs.empty()) return std::nullopt;
  std::size_t r = runs.size() - 1;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].end > offset) {
      r = i;
      break;
    }
  }
  const A11yTextRun& run = runs[r];
  std::size_t entry = 0;
  std::uint64_t at = run.start;
  for (std::uint8_t len : run.char_lengths) {
    // An offset inside an entry resolves to that entry's start: with lengths 1 and 3, offset 2
    // gives entry 1.
    if (at + len > offset) break;
    at += len;
    ++entry;
  }
  return RunPosition{r, entry};
}

}  // namespace tarn
