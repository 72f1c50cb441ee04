#pragma once

#include <cstdint>
#include <unordered_map>

#include "base/fx_hash.h"

namespace tarn {

// The texts a frame pass drew under a changing scale, by node id: each with
// the number of the last frame pass that drew it so. A text draws from its
// outlines while its own scale changes and one pass after; keep draws it
// afresh while it is here, since its glyphs change with the pass alone.
struct ScaledTexts {
  std::uint64_t pass = 0;  // the current frame pass's number
  std::unordered_map<std::uint64_t, std::uint64_t, base::FxIdHash> last_scaled;
};

}  // namespace tarn
