/*
 * Orders font families by name and selects cache entries for eviction, working only on what the
 * caller passes in. In ranked_order, rank_families_by_fragments collects the hits, a stable sort
 * arranges them by fragment, and remaining_family_indices supplies what was not hit. The result is
 * therefore a permutation of the input positions, and no family is lost.
 */
#include "tarn-text/fonts/ranking.h"

#include <algorithm>

namespace tarn {

std::vector<RankedFamily> rank_families_by_fragments(
    std::span<const std::optional<std::string>> names, const FallbackPatterns& patterns) {
  std::vector<RankedFamily> ranked;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!names[i]) continue;
    const std::string& name = *names[i];
    bool excluded =
        std::any_of(patterns.excluded.begin(), patterns.excluded.end(),
                    [&](std::string_view f) { return name.find(f) != std::string::npos; });
    if (excluded) continue;
    for (size_t rank = 0; rank < patterns.preferred.size(); ++rank) {
      if (name.find(patterns.preferred[rank]) != std::string::npos) {
        // One entry per family, at its best rank: with preferred {"Sans", "Serif"}, "X Sans Serif"
        // gets rank 0 and is not listed again at rank 1.
        ranked.push_back({rank, i});
        break;
      }
    }
  }
  return ranked;
}

std::vector<size_t> remaining_family_indices(size_t count, std::span<const size_t> chosen) {
  std::vector<size_t> rest;
  for (size_t i = 0; i < count; ++i) {
    if (std::find(chosen.begin(), chosen.end(), i) == chosen.end()) rest.push_back(i);
  }
  return rest;
}

std::vector<size_t> ranked_order(std::span<const std::optional<std::string>> names,
                                 const FallbackPatterns& patterns) {
  std::vector<RankedFamily> ranked = rank_families_by_fragments(names, patterns);
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const RankedFamily& a, const RankedFamily& b) { return a.rank < b.rank; });
  std::vector<size_t> order;
  for (const RankedFamily& r : ranked)
    order.push_back(r.index);
  // Excluded and nameless families come back here, so exclusion only moves a family behind the
  // ranked ones.
  std::vector<size_t> rest = remaining_family_indices(names.size(), order);
  order.insert(order.end(), rest.begin(), rest.end());
  return order;
}

bool name_contains_emoji(std::string_view name) {
  return name.find("Emoji") != std::string_view::npos;
}

bool symbol_family_before(std::string_view a, std::string_view b) {
  auto rank = [](std::string_view name) -> std::optional<int> {
    static constexpr std::string_view kOrder[] = {"Segoe UI", "Arial", "Times New Roman",
                                                  "Segoe UI Symbol"};
    for (int i = 0; i < 4; ++i) {
      if (name == kOrder[i]) return i;
    }
    return std::nullopt;
  };
  std::optional<int> ra = rank(a), rb = rank(b);
  // An unranked b is never preceded, so two unranked names compare equivalent, as a sort's strict
  // weak ordering needs.
  return rb && (!ra || *ra < *rb);
}

std::vector<EvictionCandidate> layout_eviction_candidates(std::span<const EvictionEntry> entries,
                                                          uint32_t current_generation) {
  std::vector<EvictionCandidate> candidates;
  for (const EvictionEntry& e : entries) {
    if (e.generation == 0 || e.owners >= 2) continue;
    // Unsigned subtraction keeps the age right across a wrap of the counter: generation 2 against
    // a stamp of 0xFFFFFFFF gives 3.
    candidates.push_back({e.key, static_cast<int32_t>(current_generation - e.generation), e.cost});
  }
  return candidates;
}

}  // namespace tarn
