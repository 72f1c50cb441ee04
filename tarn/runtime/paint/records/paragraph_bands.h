#pragma once

#include <cstdint>
#include <unordered_map>

#include "base/fx_hash.h"

namespace tarn {

// The part of a long text that is shown, in the text's own points.
struct ParagraphBand {
  float top = 0.0f;
  float bottom = 0.0f;
};

// The band of each long text the paint showed last, by node id: the
// paragraph layout outside paint shapes in and near it.
using ParagraphBands = std::unordered_map<std::uint64_t, ParagraphBand, base::FxIdHash>;

}  // namespace tarn
