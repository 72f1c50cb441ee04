#pragma once

// The style runs of one paragraph of a text, as its shaped text counts
// bytes.

#include <cstdint>
#include <span>
#include <vector>

#include "tarn-text/paragraphs/isolates.h"
#include "tarn-text/style/text_style.h"

namespace tarn {

// The spans that may overlap [start, end): all of them, or, for more than
// eight spans sorted and disjoint, the run of them found by two binary
// searches.
[[nodiscard]] std::span<const TextSpan> span_range_view(std::span<const TextSpan> spans,
                                                        uint64_t start, uint64_t end, bool sorted);

// The spans over the paragraph, cut to it and moved into its display
// offsets; a single layout takes the spans unchanged.
[[nodiscard]] std::vector<TextSpan> paragraph_style_runs(const ParagraphView& view,
                                                         std::span<const TextSpan> spans);

}  // namespace tarn
