#pragma once

// Upkeep of the text caches: the trim after each commit, and the eviction
// of layouts that one frame step created beyond a budget.

#include <cstdint>
#include <unordered_set>

#include "tarn-text/context.h"
#include "tarn-text/paragraphs/records.h"

namespace tarn {

inline constexpr uint64_t kTextCacheBudget = 3145728;

// Trims the layout and paragraph-list caches to the budget (only entries
// unused in this and the previous generation go, oldest first), empties
// the per-frame slots, drops text keys of evicted layouts and ends the
// generation.
void trim_text_caches(TextContext& context, ParagraphState& state);

// The keys of the layout cache before a frame step.
std::unordered_set<uint64_t> layout_cache_keys(const TextContext& context);

// Evicts layouts the step created (not in `before`) that only the cache
// holds, oldest mark first and largest first within a mark, while their
// cost exceeds the budget. Returns how many entries the step marked.
size_t evict_new_layouts(TextContext& context, const std::unordered_set<uint64_t>& before,
                         uint64_t budget);

// Shapes for motion: a cached layout is reused, a new one is not kept.
TextLayout shape_for_motion(TextContext& context, std::string_view text, const TextStyle& style,
                            float scale);

// The trim rule over any cache with (generation, cost) entries.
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
  for (const auto& [key, entry] : cache) {
    uint32_t age = g - generation_of(entry);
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
    uint32_t age = g - generation_of(it->second);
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
