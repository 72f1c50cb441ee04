/*
 * Shapes paragraphs on demand around a visible band and publishes the outcome as a new list.
 * layout_visible copies the shared list, repeatedly picks the nearest unshaped paragraph, splits
 * it if it stands for a run or else shapes it, then recomputes the tops and replaces the cache
 * entry. layout_link_ranges estimates a band for each link and drives layout_visible with it,
 * passing the newest list on from link to link.
 */
#include "tarn-text/lazy_paragraphs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "base/fatal.h"
#include "platform/textlayout/unicode.h"
#include "tarn-text/paragraphs/expand.h"
#include "tarn-text/paragraphs/keying.h"

namespace tarn {

namespace {

// Zero when they touch or overlap, else the gap: a band from 100 to 200 and a paragraph from 230
// to 250 give max(-150, 30) = 30.
float distance_to_band(const Paragraph& p, float band_top, float band_bottom) {
  float bottom = p.top + p.height;
  if (band_bottom >= p.top && bottom >= band_top) return 0;
  return std::max(band_top - bottom, p.top - band_bottom);
}

// The unshaped paragraph nearest to the band; ties go to the later one.
std::optional<size_t> nearest_unshaped(const std::vector<Paragraph>& ps, float band_top,
                                       float band_bottom) {
  // t is the first paragraph not wholly above the band; the nearest unshaped one on each side of
  // it is enough to compare.
  auto t = static_cast<size_t>(
      std::partition_point(ps.begin(), ps.end(),
                           [&](const Paragraph& p) { return p.top + p.height < band_top; }) -
      ps.begin());
  std::optional<size_t> after, before;
  for (size_t i = t; i < ps.size() && !after; ++i) {
    if (!ps[i].laid_out) after = i;
  }
  for (size_t i = t; i > 0 && !before; --i) {
    if (!ps[i - 1].laid_out) before = i - 1;
  }
  if (!before) return after;
  if (!after) return before;
  return distance_to_band(ps[*before], band_top, band_bottom) <
                 distance_to_band(ps[*after], band_top, band_bottom)
             ? before
             : after;
}

TextLayout shape_paragraph(TextContext& cx, const LazyParagraphs& lazy, const ParagraphList& list,
                           const Paragraph& p) {
  std::string_view text = *lazy.text;
  if (p.end > text.size() || p.start > p.end ||
      !textlayout::is_char_boundary(text, static_cast<uint32_t>(p.start)) ||
      !textlayout::is_char_boundary(text, static_cast<uint32_t>(p.end)))
    base::fatal("layout_visible: paragraph off a character boundary");
  std::vector<TextSpan> rebased;
  for (const TextSpan& span : spans_in_range(*lazy.spans, lazy.spans_ordered, p.start, p.end)) {
    if (span.end <= p.start || span.start >= p.end) continue;
    TextSpan moved = span;
    // Offsets become relative to the paragraph: for bytes 100 to 150, a span 90 to 120 turns into
    // 0 to 20.
    moved.start = static_cast<uint32_t>(std::max<uint64_t>(span.start, p.start) - p.start);
    moved.end = static_cast<uint32_t>(std::min<uint64_t>(span.end, p.end) - p.start);
    rebased.push_back(moved);
  }
  ShapeRequest s;
  s.text_key = p.key;
  s.text = text.substr(p.start, p.end - p.start);
  s.spans = rebased;
  s.style = lazy.style;
  s.scale = lazy.scale;
  if ((list.wrap & 1) != 0) s.max_width = list.width;
  s.no_wrap = (list.wrap & 1) == 0;
  s.alignment = list.alignment;
  s.direction = text_direction(p.direction == 1);
  return cx.shape(s);
}

}  // namespace

VisibleLayout layout_visible(TextContext& cx, const SharedParagraphs& list,
                             std::chrono::nanoseconds budget, float band_top, float band_bottom,
                             float look_ahead, TextClock now) {
  // State 2 means there was nothing left to shape, 1 that some height came out NaN or different
  // from the one stored before, 0 that no shaped height changed.
  if (!list->lazy) return {list, 2};
  using Clock = std::chrono::steady_clock;
  const Clock::time_point started = now();
  const LazyParagraphs& lazy = **list->lazy;
  std::vector<Paragraph> ps = list->paragraphs;
  uint8_t state = 0;
  uint32_t shaped = 0, split = 0;
  float line_px = lazy.advances->line_height;
  for (;;) {
    // One paragraph within reach is shaped even with a zero budget, and a clock that steps back
    // counts as no time spent. Splits alone never end the loop here.
    if (shaped > 0 && std::max(now() - started, Clock::duration::zero()) >= budget) break;
    std::optional<size_t> chosen = nearest_unshaped(ps, band_top, band_bottom);
    if (!chosen || distance_to_band(ps[*chosen], band_top, band_bottom) > look_ahead) break;
    size_t i = *chosen;
    if (ps[i].is_run) {
      std::vector<Paragraph> pieces = expand_paragraph_run(lazy, (list->wrap & 1) != 0, list->width,
                                                           ps, i, band_top, band_bottom);
      ps.erase(ps.begin() + static_cast<ptrdiff_t>(i));
      ps.insert(ps.begin() + static_cast<ptrdiff_t>(i), std::make_move_iterator(pieces.begin()),
                std::make_move_iterator(pieces.end()));
      ++split;
      continue;
    }
    Paragraph& p = ps[i];
    p.layout = shape_paragraph(cx, lazy, *list, p);
    float height = p.layout->height;
    // An empty paragraph still takes at least one line.
    if (p.start == p.end) height = std::isnan(height) ? line_px : std::max(height, line_px);
    if (std::isnan(height) || height != p.height) state = 1;
    p.height = height;
    p.width = {p.layout->width, p.layout->width};
    p.laid_out = true;
    p.count = 1;
    ++shaped;
  }

  // Nothing near enough: the list stays as it is.
  if (shaped == 0 && split == 0) return {list, 0};

  // Re-top every paragraph with a running sum.
  double sum = 0;
  bool any_unshaped = false;
  std::array<float, 2> max_width{0, 0};
  uint64_t shaped_bytes = 0, laid_out = 0;
  for (Paragraph& p : ps) {
    // Only the stored top is rounded; the sum keeps its fractions, so errors do not pile up: three
    // heights of 10.4 give tops 0, 10, 21.
    p.top = static_cast<float>(std::round(sum));
    sum += p.height;
    any_unshaped = any_unshaped || !p.laid_out;
    if (p.laid_out) {
      shaped_bytes += p.end - p.start;
      ++laid_out;
    }
    if (!std::isnan(p.width[0])) max_width[0] = std::max(max_width[0], p.width[0]);
    if (!std::isnan(p.width[1])) max_width[1] = std::max(max_width[1], p.width[1]);
  }
  // The lazy data is kept only while something is unshaped; without it the next call returns at
  // once with state 2.
  ParagraphList next{std::move(ps),
                     list->wrap,
                     list->width,
                     list->text,
                     list->style_hash,
                     list->direction,
                     list->text_key,
                     any_unshaped ? list->lazy : std::nullopt,
                     max_width,
                     static_cast<float>(sum),
                     list->quarter_height,
                     list->baseline_offset,
                     list->ascent,
                     list->descent,
                     list->spans_ordered,
                     list->alignment};
  uint32_t cost = paragraph_list_cost(shaped_bytes, next.paragraphs.size(), laid_out);
  SharedParagraphs published = SharedParagraphs::make(std::move(next));
  ParagraphState& st = cx.paragraphs;
  st.cache.insert_or_assign(lazy.layout_key,
                            ParagraphCacheEntry{published, list->text_key, st.frame, cost});
  // Compared by identity, so a different list that has become the last one is left alone.
  if (st.last_list && SharedParagraphs::ptr_eq(*st.last_list, list)) st.last_list = published;
  return {published, state};
}

void layout_link_ranges(TextContext& cx, SharedParagraphs& cell, std::span<const LinkRange> links) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  for (const LinkRange& link : links) {
    if (!cell->lazy) return;
    const LazyParagraphs& lazy = **cell->lazy;
    std::string_view text = *lazy.text;
    uint64_t end = std::min<uint64_t>(link.end, text.size());
    if (end <= link.start) continue;
    const std::vector<Paragraph>& ps = cell->paragraphs;
    auto first = static_cast<size_t>(
        std::partition_point(ps.begin(), ps.end(),
                             [&](const Paragraph& p) { return p.end < link.start; }) -
        ps.begin());
    std::optional<size_t> s, g;
    // s and g end up as the first and last of the first unbroken group of unshaped paragraphs in
    // the link; shaped ones before it are skipped.
    for (size_t i = first; i < ps.size() && ps[i].start < end; ++i) {
      if (ps[i].end < ps[i].start)
        base::fatal("layout_link_ranges: paragraph ends before it starts");
      if (ps[i].laid_out) {
        if (s) break;
        continue;
      }
      if (!s) s = i;
      g = i;
    }
    if (!s) continue;
    float h = lazy.advances->line_height;
    auto lines_before = [&](const Paragraph& p, uint64_t to) {
      uint64_t clamped = std::clamp<uint64_t>(to, p.start, p.end);
      return static_cast<float>(count_newlines(text.substr(p.start, clamped - p.start)));
    };
    // Half a line aims at the middle of the estimated line: 3 newlines before the link, line
    // height 20 and top 100 give 170. The bottom uses end - 1 so a final newline does not add a
    // line.
    float top = (lines_before(ps[*s], link.start) + 0.5f) * h + ps[*s].top;
    float bottom = (lines_before(ps[*g], end - 1) + 0.5f) * h + ps[*g].top;
    VisibleLayout v = layout_visible(cx, cell, kUnlimitedBudget, top, bottom, 0);
    if (v.state == 2) continue;
    // ps and lazy refer into the list cell held until now, so they must not be used after this.
    cell = v.list;
    // Changed heights shift the tops the band was computed from, so a second pass runs with
    // infinite look-ahead, where distance rules out no paragraph.
    if (v.state == 1)
      cell = layout_visible(cx, cell, kUnlimitedBudget, top, bottom, kInfinity).list;
  }
}

}  // namespace tarn
