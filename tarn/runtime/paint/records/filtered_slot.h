#pragma once

#include <cstdint>

namespace tarn {

// An atlas texel origin and page of a filtered icon quad.
struct FilteredSlot {
  float x = 0.0f;
  float y = 0.0f;
  uint32_t page = 0;

  friend bool operator==(const FilteredSlot&, const FilteredSlot&) = default;
};

}  // namespace tarn
