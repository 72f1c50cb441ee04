#pragma once

#include <cstdint>
#include <unordered_map>

#include "base/fx_hash.h"

namespace tarn {

// The cache layers the GPU renderer keeps, cache key to the content hash
// it kept: paint reads it to send only the brackets of an unchanged layer,
// and only the renderer fills it.
using LayerCacheRegistry = std::unordered_map<std::uint64_t, std::uint64_t, base::FxIdHash>;

}  // namespace tarn
