#pragma once

// The span lists the shaper and the decoration builder work from: filters
// over a text's style spans and the boundaries decorated spans put into a
// range.

#include <cstdint>
#include <span>
#include <vector>

#include "tarn-text/style/text_style.h"

namespace tarn {

// The spans with a non-empty byte range, in order.
[[nodiscard]] std::vector<TextSpan> spans_with_range(std::span<const TextSpan> spans);

// The ranges of the non-empty monospace spans, ends clipped to the text's
// length, in span order (neither sorted nor merged).
[[nodiscard]] std::vector<ByteSpan> flagged_span_ranges(std::span<const TextSpan> spans,
                                                        uint64_t text_length);

// The non-empty spans that set at least one of their optional attributes,
// in order.
[[nodiscard]] std::vector<const TextSpan*> decorated_spans(std::span<const TextSpan> spans);

// The positions strictly inside (lo, hi): the leading ones, then each
// decorated span's start and end, then the trailing ones. Duplicates stay.
[[nodiscard]] std::vector<uint64_t> decoration_boundaries_inside(
    uint64_t lo, uint64_t hi, std::span<const uint64_t> leading,
    std::span<const TextSpan* const> decorated, std::span<const uint64_t> trailing);

}  // namespace tarn
