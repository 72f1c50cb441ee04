#pragma once

// Long texts are measured as paragraph lists shaped lazily; each frame
// shapes the paragraphs in and near the part of a text that is shown.

#include <chrono>
#include <cstdint>
#include <unordered_map>

#include "base/fx_hash.h"
#include "tarn-text/lazy_paragraphs.h"

namespace tarn {

// The part of a long text that is shown this frame, in the text's own
// points.
struct ParagraphBand {
  float top = 0.0f;
  float bottom = 0.0f;
};

// The shown band of each long text, by node id; the paint records them.
using ParagraphBands = std::unordered_map<std::uint64_t, ParagraphBand, base::FxIdHash>;

struct RetainedTree;
struct TextRecord;

// Shapes the unshaped paragraphs of long texts in and near their shown
// bands within the budget (`now` reads the time), only near the band
// with `near_band_only`; true while a band still holds one unshaped.
// Frames use kFrameFillBudget, input kUnlimitedBudget near the band.
bool fill_text_runs(RetainedTree& tree, TextRecord& texts, std::chrono::nanoseconds budget,
                    bool near_band_only, TextClock now);

// Whether some long text still has an unshaped paragraph inside the band
// the last paint showed of it.
[[nodiscard]] bool band_text_waiting(const RetainedTree& tree, const ParagraphBands& bands);

}  // namespace tarn
