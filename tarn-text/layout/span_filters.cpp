/*
 * Selects style spans and boundary positions with plain linear passes that keep input order and
 * never sort or merge.
 */
#include "tarn-text/layout/span_filters.h"

#include <algorithm>

namespace tarn {

std::vector<TextSpan> spans_with_range(std::span<const TextSpan> spans) {
  std::vector<TextSpan> out;
  for (const TextSpan& span : spans) {
    if (span.start < span.end) out.push_back(span);
  }
  return out;
}

std::vector<ByteSpan> flagged_span_ranges(std::span<const TextSpan> spans, uint64_t text_length) {
  std::vector<ByteSpan> ranges;
  for (const TextSpan& span : spans) {
    if (!span.monospace || span.start >= span.end) continue;
    // Only the end is clipped: with a text of 10 bytes, a span 12 to 15 yields 12 to 10, which
    // callers must skip as empty.
    ranges.push_back(
        {span.start, static_cast<uint32_t>(std::min<uint64_t>(span.end, text_length))});
  }
  return ranges;
}

std::vector<const TextSpan*> decorated_spans(std::span<const TextSpan> spans) {
  std::vector<const TextSpan*> out;
  for (const TextSpan& span : spans) {
    // The pointers refer to the caller's spans, so that array must outlive the result and not
    // move.
    if (span.relevant()) out.push_back(&span);
  }
  return out;
}

std::vector<uint64_t> decoration_boundaries_inside(uint64_t lo, uint64_t hi,
                                                   std::span<const uint64_t> leading,
                                                   std::span<const TextSpan* const> decorated,
                                                   std::span<const uint64_t> trailing) {
  std::vector<uint64_t> out;
  auto add = [&](uint64_t p) {
    // A boundary equal to lo or hi would cut off an empty piece, so both ends are excluded.
    if (lo < p && p < hi) out.push_back(p);
  };
  for (uint64_t p : leading)
    add(p);
  for (const TextSpan* span : decorated) {
    add(span->start);
    add(span->end);
  }
  for (uint64_t p : trailing)
    add(p);
  return out;
}

}  // namespace tarn
