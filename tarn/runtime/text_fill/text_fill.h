#pragma once

// Long texts are measured as paragraph lists shaped lazily; each frame
// shapes the paragraphs in and near the part of a text that is shown.

#include <cstdint>
#include <unordered_map>

#include "base/fx_hash.h"

namespace tarn {

// The part of a long text that is shown this frame, in the text's own
// points.
struct ParagraphBand {
  float top = 0.0f;
  float bottom = 0.0f;
};

// The shown band of each long text, by node id; the paint records them.
using ParagraphBands = std::unordered_map<std::uint64_t, ParagraphBand, base::FxIdHash>;

}  // namespace tarn
