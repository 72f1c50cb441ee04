/*
 * Cuts a text's style spans down to one paragraph. Narrowing only saves work and may let outside
 * spans through; display_range makes the final choice for each span.
 */
#include "tarn-text/paragraphs/style_runs.h"

#include <algorithm>

namespace tarn {

namespace {

constexpr size_t kNarrowAbove = 8;

}  // namespace

std::span<const TextSpan> span_range_view(std::span<const TextSpan> spans, uint64_t start,
                                          uint64_t end, bool sorted) {
  if (spans.size() <= kNarrowAbove || !sorted) return spans;
  // Sorted, disjoint spans have ascending ends too, so both searches hold. For [10, 20), a span
  // ending at 10 or starting at 20 is left out.
  auto first = std::partition_point(spans.begin(), spans.end(),
                                    [start](const TextSpan& s) { return s.end <= start; });
  auto last =
      std::partition_point(first, spans.end(), [end](const TextSpan& s) { return s.start < end; });
  return {first, last};
}

std::vector<TextSpan> paragraph_style_runs(const ParagraphView& view,
                                           std::span<const TextSpan> spans) {
  if (spans.empty() || view.single) return {spans.begin(), spans.end()};
  std::vector<TextSpan> runs;
  for (const TextSpan& s : span_range_view(spans, view.start, view.end, view.spans_sorted)) {
    auto range = display_range(view, s.start, s.end);
    if (!range) continue;
    // Copies the whole span first, so everything but its bounds carries over.
    TextSpan& r = runs.emplace_back(s);
    r.start = static_cast<uint32_t>(range->first);
    r.end = static_cast<uint32_t>(range->second);
  }
  return runs;
}

}  // namespace tarn
