#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"
#include "tarn/runtime/paint/records/filtered_slot.h"

namespace tarn {

// The animation start of an icon drawn by a node.
struct IconStartKey {
  uint64_t node_key = 0;
  uint64_t icon = 0;

  friend bool operator==(const IconStartKey&, const IconStartKey&) = default;
};

struct IconStartKeyHash {
  size_t operator()(const IconStartKey& k) const {
    return static_cast<size_t>(base::fx_hash(k.node_key, k.icon));
  }
};

// What the icon emitters keep and note across a paint pass.
struct IconPaintState {
  // The frame time each node's animated icon was first drawn at.
  std::unordered_map<IconStartKey, double, IconStartKeyHash> starts;
  bool animated_drawn = false;
  // A visible animated icon showed a still frame.
  bool icon_shown = false;
  // The earliest change of a visible animated icon's frame.
  std::optional<double> next_wake;
  // Kept while the frame asks for a paint rank table.
  std::optional<std::vector<FilteredSlot>> filtered;
};

}  // namespace tarn
