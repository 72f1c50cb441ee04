#pragma once

// Long texts are measured as paragraph lists shaped lazily; each frame
// shapes the paragraphs in and near the part of a text that is shown.

#include <chrono>
#include <cstdint>
#include <unordered_map>

#include "tarn-text/lazy_paragraphs.h"
#include "tarn/runtime/paint/records/paragraph_bands.h"

namespace tarn {

struct RetainedTree;
struct TextRecord;

// Shapes the unshaped paragraphs of long texts in and near the bands the
// paint showed of them (`bands`, which loses the nodes gone) within the
// budget (`now` reads the time), only near the band with
// `near_band_only`; true while a band still holds one unshaped. Frames use
// kFrameFillBudget, input kUnlimitedBudget near the band.
bool fill_text_runs(RetainedTree& tree, TextRecord& texts, ParagraphBands& bands,
                    std::chrono::nanoseconds budget, bool near_band_only, TextClock now);

// Whether some long text still has an unshaped paragraph inside the band
// the last paint showed of it.
[[nodiscard]] bool band_text_waiting(const RetainedTree& tree, const ParagraphBands& bands);

}  // namespace tarn
