#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tarn-text/paragraphs/records.h"

namespace tarn {

// The records that replace the run at `index`: single estimated paragraphs
// for a window of at least 64 around the band, and at most one run before
// and one after it.
std::vector<Paragraph> expand_paragraph_run(const LazyParagraphs& context, bool wrap,
                                            float wrap_width, std::span<const Paragraph> records,
                                            size_t index, float band_top, float band_bottom);

}  // namespace tarn
