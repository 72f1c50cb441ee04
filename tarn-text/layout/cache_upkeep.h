#pragma once

// The trim rule of the generational text caches.

#include <cstdint>

namespace tarn {

inline constexpr uint64_t kTextCacheBudget = 3145728;

// Only entries unused in this and the previous generation (age 2 or more)
// go, oldest first, while their cost exceeds the budget. An entry newer
// than `g` counts as used in it.
template <class Map, class Generation, class Cost>
void trim_to_budget(Map& cache, uint32_t g, uint64_t budget, Generation generation_of,
                    Cost cost_of);

}  // namespace tarn

#include <algorithm>
#include <vector>

namespace tarn {

template <class Map, class Generation, class Cost>
void trim_to_budget(Map& cache, uint32_t g, uint64_t budget, Generation generation_of,
                    Cost cost_of) {
  std::vector<std::pair<uint32_t, uint64_t>> stale;  // (age, cost)
  uint64_t total = 0;
  const auto age_of = [&](const auto& entry) {
    const uint32_t generation = generation_of(entry);
    return generation > g ? 0u : g - generation;
  };
  for (const auto& [key, entry] : cache) {
    uint32_t age = age_of(entry);
    if (age < 2) continue;
    stale.emplace_back(age, cost_of(entry));
    total += cost_of(entry);
  }
  if (total <= budget) return;
  std::stable_sort(stale.begin(), stale.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // The first entry whose cost makes the sum exceed the budget fixes the
  // threshold age; what is younger stays, what is older goes.
  uint64_t sum = 0;
  uint32_t threshold = stale.front().first;
  for (const auto& [age, cost] : stale) {
    threshold = age;
    if (sum + cost > budget) break;
    sum += cost;
  }
  uint64_t allowance = budget;
  for (const auto& [age, cost] : stale) {
    if (age < threshold) allowance -= cost;
  }
  for (auto it = cache.begin(); it != cache.end();) {
    uint32_t age = age_of(it->second);
    bool evict = false;
    if (age >= 2 && age > threshold) {
      evict = true;
    } else if (age >= 2 && age == threshold) {
      uint64_t cost = cost_of(it->second);
      evict = cost > allowance;
      if (!evict) allowance -= cost;
    }
    it = evict ? cache.erase(it) : std::next(it);
  }
}

}  // namespace tarn
