/*
 * Cuts overlapping style spans at every start and end, then sweeps the pieces from left to right.
 * The sweep keeps the set of spans covering the current piece, combines their attributes into one
 * span, and joins it to the previous output when they touch and look the same. Lists already
 * ordered and disjoint skip the sweep.
 */
#include "tarn-text/layout/style_spans.h"

#include <algorithm>
#include <optional>

namespace tarn::text_span {

namespace {

bool same(const SpanColor& a, const SpanColor& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

template <class T, class Eq>
bool same_optional(const std::optional<T>& a, const std::optional<T>& b, Eq eq) {
  return a.has_value() == b.has_value() && (!a || eq(*a, *b));
}

// Equal in everything but the range; floats by value, so NaN never matches.
bool same_style(const TextSpan& a, const TextSpan& b) {
  auto f = [](float x, float y) { return x == y; };
  return same_optional(a.weight, b.weight, f) && same_optional(a.font_size, b.font_size, f) &&
         same_optional(a.color, b.color, same) &&
         same_optional(a.background, b.background,
                       [](const SpanBackground& x, const SpanBackground& y) {
                         return same(x.color, y.color) && x.radius == y.radius;
                       }) &&
         same_optional(a.underline, b.underline,
                       [](const SpanUnderline& x, const SpanUnderline& y) {
                         return same(x.color, y.color) && x.offset == y.offset &&
                                x.thickness == y.thickness;
                       }) &&
         a.background_padding == b.background_padding && a.monospace == b.monospace &&
         a.italic == b.italic;
}

// active must be in ascending input order, since a later span overwrites the values set by an
// earlier one.
TextSpan combine(std::span<const TextSpan> spans, const std::vector<size_t>& active, uint32_t start,
                 uint32_t end) {
  TextSpan out;
  for (size_t i : active) {
    const TextSpan& s = spans[i];
    if (s.weight) out.weight = s.weight;
    if (s.font_size) out.font_size = s.font_size;
    if (s.color) out.color = s.color;
    if (s.background) {
      out.background = s.background;
      out.background_padding = s.background_padding;
    }
    if (s.underline) out.underline = s.underline;
    out.monospace = out.monospace || s.monospace;
    out.italic = out.italic || s.italic;
  }
  out.start = start;
  out.end = end;
  return out;
}

}  // namespace

std::vector<TextSpan> flatten_style_spans(std::span<const TextSpan> spans) {
  bool ordered = true;
  for (size_t i = 0; i < spans.size() && ordered; ++i) {
    // Touching spans pass, but in a list of two or more an empty one forces the sweep, which drops
    // it.
    ordered = spans[i].start < spans[i].end && (i == 0 || spans[i].start >= spans[i - 1].end);
  }
  // A lone span comes back as it is, even if empty, and this path does not join touching spans of
  // equal style.
  if (spans.size() < 2 || ordered) return {spans.begin(), spans.end()};

  std::vector<uint32_t> bounds;
  std::vector<size_t> by_start;
  for (size_t i = 0; i < spans.size(); ++i) {
    if (spans[i].start >= spans[i].end) continue;
    bounds.push_back(spans[i].start);
    bounds.push_back(spans[i].end);
    by_start.push_back(i);
  }
  // Spans 0 to 10 and 5 to 15 give the bounds 0, 5, 10, 15 and so three pieces.
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  std::stable_sort(by_start.begin(), by_start.end(),
                   [&](size_t a, size_t b) { return spans[a].start < spans[b].start; });

  std::vector<TextSpan> out;
  std::vector<size_t> active;  // ascending input order
  size_t next = 0;
  for (size_t b = 0; b + 1 < bounds.size(); ++b) {
    uint32_t p = bounds[b], q = bounds[b + 1];
    std::erase_if(active, [&](size_t i) { return spans[i].end <= p; });
    // Spans arrive by start but are inserted by input index, as combine needs. If span 0 covers 5
    // to 15 and span 1 covers 0 to 10, piece 5 to 10 sees 0 then 1, so span 1's values win.
    for (; next < by_start.size() && spans[by_start[next]].start <= p; ++next)
      active.insert(std::upper_bound(active.begin(), active.end(), by_start[next]), by_start[next]);
    if (active.empty()) continue;
    TextSpan combined = combine(spans, active, p, q);
    if (!out.empty() && out.back().end == p && same_style(out.back(), combined)) {
      out.back().end = q;
    } else {
      out.push_back(combined);
    }
  }
  return out;
}

}  // namespace tarn::text_span
