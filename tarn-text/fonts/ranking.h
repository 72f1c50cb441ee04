#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// Preferred name fragments of a language, in order, and excluded ones.
struct FallbackPatterns {
  std::vector<std::string_view> preferred;
  std::vector<std::string_view> excluded;
};

struct RankedFamily {
  size_t rank = 0;   // position of the first preferred fragment the name holds
  size_t index = 0;  // position in the candidate list
  bool operator==(const RankedFamily&) const = default;
};

// Families (a missing name is passed over) holding a preferred fragment
// and no excluded one, in family order; plain case-sensitive containment.
std::vector<RankedFamily> rank_families_by_fragments(
    std::span<const std::optional<std::string>> names, const FallbackPatterns& patterns);
// Every index below `count`, ascending, that is not chosen.
std::vector<size_t> remaining_family_indices(size_t count, std::span<const size_t> chosen);
// The ranked families sorted by rank (stable), then all the others.
std::vector<size_t> ranked_order(std::span<const std::optional<std::string>> names,
                                 const FallbackPatterns& patterns);

bool name_contains_emoji(std::string_view name);

// The symbol list's order: Segoe UI, Arial, Times New Roman, Segoe UI
// Symbol; unranked names come first and keep their order in a stable sort.
bool symbol_family_before(std::string_view a, std::string_view b);

struct EvictionEntry {
  uint64_t key = 0;
  uint32_t generation = 0;
  size_t owners = 0;  // strong references to the layout, the cache's included
  uint32_t cost = 0;
};
struct EvictionCandidate {
  uint64_t key = 0;
  int32_t age = 0;
  uint32_t size = 0;
  bool operator==(const EvictionCandidate&) const = default;
};
// Entries stamped at least once and held by the cache alone.
std::vector<EvictionCandidate> layout_eviction_candidates(std::span<const EvictionEntry> entries,
                                                          uint32_t current_generation);

}  // namespace tarn
