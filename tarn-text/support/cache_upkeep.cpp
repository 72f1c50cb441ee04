/*
 * Keeps the layout cache and the text-key map that points into it in step while entries are
 * dropped. The commit trim goes by generation age; the step eviction goes by marks, and needs a
 * key snapshot taken before the step. Both finish by removing text keys whose layout is gone.
 */
#include "tarn-text/support/cache_upkeep.h"

#include "tarn-text/fonts/keys.h"

namespace tarn {

namespace {

// Advanced once per eviction step, skipping 0.
thread_local uint32_t step_marks = 0;

}  // namespace

void trim_text_caches(TextContext& cx, ParagraphState& st) {
  trim_to_budget(
      cx.layout_cache, cx.generation, kTextCacheBudget,
      [](const LayoutCacheEntry& e) { return e.generation; },
      [](const LayoutCacheEntry& e) { return uint64_t{e.cost}; });
  end_paragraph_commit(st);
  std::erase_if(cx.text_keys, [&](const auto& kv) { return !cx.layout_cache.contains(kv.second); });
  // Advances last, so entries used in the ending generation still have age 0 in the trim above.
  cx.generation += 1;
}

std::unordered_set<uint64_t> layout_cache_keys(const TextContext& cx) {
  std::unordered_set<uint64_t> keys;
  keys.reserve(cx.layout_cache.size());
  for (const auto& [key, entry] : cx.layout_cache)
    keys.insert(key);
  return keys;
}

size_t evict_new_layouts(TextContext& cx, const std::unordered_set<uint64_t>& before,
                         uint64_t budget) {
  step_marks += 1;
  if (step_marks == 0) step_marks = 1;
  const uint32_t m = step_marks;
  size_t marked = 0;
  for (auto& [key, entry] : cx.layout_cache) {
    if (before.empty() || !before.contains(key)) {
      entry.step = m;
      ++marked;
    }
  }
  struct Candidate {
    uint64_t key;
    uint32_t age;
    uint32_t cost;
  };
  std::vector<Candidate> candidates;
  uint64_t sum = 0;
  for (const auto& [key, entry] : cx.layout_cache) {
    // A strong count above 1 means something besides the cache holds the layout; such entries are
    // neither evicted nor counted towards the sum.
    if (entry.step == 0 || entry.layout.strong_count() != 1) continue;
    candidates.push_back({key, m - entry.step, entry.cost});
    sum += entry.cost;
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.age != b.age ? a.age > b.age : a.cost > b.cost;
  });
  // With a budget of 100 and costs 80 and 50 at one age, the sum of 130 drops the 80 and stops at
  // 50.
  for (const Candidate& c : candidates) {
    if (sum <= budget) break;
    cx.layout_cache.erase(c.key);
    sum -= c.cost;
  }
  std::erase_if(cx.text_keys, [&](const auto& kv) { return !cx.layout_cache.contains(kv.second); });
  return marked;
}

TextLayout shape_for_motion(TextContext& cx, std::string_view text, const TextStyle& style,
                            float scale) {
  uint64_t key = hash_text_layout_key(text, {}, style, scale, false, {});
  uint64_t layout_key = hash_layout_key(key, std::nullopt, 0, std::nullopt);
  // Must be read before shaping; afterwards an entry added by this call would look like an older
  // one.
  bool held = cx.layout_cache.contains(layout_key);
  std::optional<uint64_t> mapped;
  if (auto it = cx.text_keys.find(key); it != cx.text_keys.end()) mapped = it->second;
  ShapeRequest r;
  r.text = text;
  r.style = style;
  r.scale = scale;
  TextLayout layout = cx.shape(r);
  if (!held) {
    cx.layout_cache.erase(layout_key);
    if (mapped) {
      cx.text_keys[key] = *mapped;
    } else {
      cx.text_keys.erase(key);
    }
  }
  return layout;
}

}  // namespace tarn
