#pragma once

#include <cstdint>
#include <unordered_map>

#include "base/fx_hash.h"

namespace tarn {

// What the runtime keeps for one list container, by the container's node id.
struct ListState {
  // Set while the list follows its end.
  bool bottom_follow = false;
  // A row's node id to the shift its reorder motion currently gives it.
  std::unordered_map<std::uint64_t, double, base::FxIdHash> reorder;
};

}  // namespace tarn
