#pragma once

#include <cstdint>
#include <unordered_map>

#include "base/fx_hash.h"
#include "tarn-core/instance.h"
#include "tarn-core/layer_cache_registry.h"

namespace tarn {

// What the last recording of a cached layer left, by the node id of the
// element that asked for it.
struct CacheLayerEntry {
  bool valid = false;
  std::uint64_t content_key = 0;
  // A change of the layer's scale being followed, the scale last seen and
  // when it last changed (motion time).
  bool scaling = false;
  float seen_scale = 1.0f;
  double scaled_at = 0.0;
  std::uint64_t content_hash = 0;
  Vec4 bounds;              // min x, min y, max x, max y from the layer origin
  std::uint64_t count = 0;  // text draw items the layer stands for
  std::uint64_t generation = 0;
  float layer_scale = 1.0f;
  float window_scale = 1.0f;
};

using CacheLayerTable = std::unordered_map<std::uint64_t, CacheLayerEntry, base::FxIdHash>;

}  // namespace tarn
