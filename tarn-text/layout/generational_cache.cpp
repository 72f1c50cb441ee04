#include "tarn-text/layout/generational_cache.h"

#include <algorithm>

namespace tarn {

void GenerationCosts::add(uint32_t generation, uint64_t cost) {
  if (generation > newest_) {
    // The generations the window moves onto hold no entry yet.
    const uint32_t moved = std::min(generation - newest_, kWindow);
    for (uint32_t i = 1; i <= moved; ++i)
      recent_[(newest_ + i) % kWindow] = 0;
    newest_ = generation;
  }
  total_ += cost;
  if (in_window(generation)) recent_[generation % kWindow] += cost;
}

void GenerationCosts::remove(uint32_t generation, uint64_t cost) {
  total_ -= cost;
  if (in_window(generation)) recent_[generation % kWindow] -= cost;
}

bool GenerationCosts::may_exceed(uint32_t g, uint64_t budget) const {
  if (g < 2) return false;
  // What was used in g - 1 or later is younger than 2.
  const uint32_t young = g - 1;
  if (young > newest_) return total_ > budget;
  if (!in_window(young)) return true;
  uint64_t fresh = 0;
  for (uint32_t x = young; x <= newest_; ++x)
    fresh += recent_[x % kWindow];
  return total_ - fresh > budget;
}

}  // namespace tarn
