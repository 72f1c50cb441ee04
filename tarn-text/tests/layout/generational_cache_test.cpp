#include "tarn-text/layout/generational_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tarn-text/layout/cache_upkeep.h"

namespace tarn {
namespace {

struct Aged {
  uint32_t generation = 0;
  uint32_t cost = 0;
  bool operator==(const Aged&) const = default;
};

enum class Op : uint8_t { Insert, Use, Erase, NextGeneration, Trim, IdleTrim, Clear };

struct Step {
  Op op = Op::Trim;
  uint64_t key = 0;
  uint32_t cost = 0;
};

// The same steps on the cache and on a plain map trimmed by a full walk;
// they must hold the same entries after every step, and every key gone
// since the erased keys were last forgotten (at each new generation, as
// the text context forgets them after a frame's trim) must be among them.
void expect_same_as_walk(GenerationalCache<Aged>& cache, const std::vector<Step>& steps,
                         uint64_t budget, const std::string& name) {
  std::unordered_map<uint64_t, Aged> walked;
  std::unordered_set<uint64_t> seen;
  uint32_t generation = 1;
  const auto walk = [&](uint32_t g, uint64_t b) {
    trim_to_budget(
        walked, g, b, [](const Aged& a) { return a.generation; },
        [](const Aged& a) { return uint64_t{a.cost}; });
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    switch (s.op) {
      case Op::Insert:
        cache.insert_or_assign(s.key, {generation, s.cost});
        walked.insert_or_assign(s.key, Aged{generation, s.cost});
        break;
      case Op::Use:
        cache.use(s.key, generation);
        if (auto it = walked.find(s.key); it != walked.end()) it->second.generation = generation;
        break;
      case Op::Erase:
        cache.erase(s.key);
        walked.erase(s.key);
        break;
      case Op::NextGeneration:
        ++generation;
        cache.forget_erased_keys();
        seen.clear();
        break;
      case Op::Trim:
        cache.trim(generation, budget);
        walk(generation, budget);
        break;
      case Op::IdleTrim:
        cache.trim(generation - 1, 0);
        walk(generation - 1, 0);
        break;
      case Op::Clear:
        cache.clear();
        walked.clear();
        break;
    }
    ASSERT_EQ(cache.entries(), walked) << name << ", step " << i;
    for (const uint64_t key : seen) {
      if (walked.contains(key)) continue;
      ASSERT_TRUE(cache.may_have_erased(key)) << name << ", step " << i;
    }
    for (const auto& [key, entry] : walked)
      seen.insert(key);
  }
}

TEST(GenerationalCache, TrimsAsAFullWalkDoes) {
  constexpr Op I = Op::Insert, U = Op::Use, E = Op::Erase, N = Op::NextGeneration, T = Op::Trim,
               D = Op::IdleTrim;
  struct Case {
    std::string name;
    uint64_t budget;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"fresh entries stay over any budget",
       0,
       {{I, 1, 50}, {I, 2, 50}, {T}, {N}, {T}, {N}, {U, 1}, {T}}},
      {"stale entries within the budget stay",
       100,
       {{I, 1, 50}, {I, 2, 50}, {N}, {N}, {N}, {T}, {N}, {T}}},
      {"stale entries over the budget go, oldest first",
       60,
       {{I, 1, 50}, {N}, {I, 2, 50}, {N}, {I, 3, 5}, {N}, {N}, {T}, {N}, {T}}},
      {"a use takes an entry out of the stale cost",
       60,
       {{I, 1, 50}, {I, 2, 50}, {N}, {N}, {U, 1}, {T}, {N}, {N}, {T}}},
      {"a replaced entry counts with its new cost",
       60,
       {{I, 1, 50}, {I, 2, 50}, {N}, {N}, {I, 2, 5}, {N}, {N}, {T}, {I, 1, 70}, {N}, {N}, {T}}},
      {"an erased entry leaves the stale cost",
       60,
       {{I, 1, 50}, {I, 2, 50}, {N}, {N}, {N}, {E, 2}, {T}, {E, 7}, {T}}},
      {"idle trims drop what the last two generations did not use",
       1000,
       {{I, 1, 5}, {N}, {I, 2, 5}, {N}, {I, 3, 5}, {D}, {N}, {D}, {N}, {D}, {N}, {D}}},
      {"uses after many generations move entries back into the window",
       20,
       {{I, 1, 10},
        {I, 2, 10},
        {I, 3, 10},
        {N},
        {N},
        {N},
        {N},
        {N},
        {N},
        {U, 2},
        {T},
        {N},
        {N},
        {T}}},
  };
  for (const Case& c : cases) {
    GenerationalCache<Aged> cache;
    expect_same_as_walk(cache, c.steps, c.budget, c.name);
  }
}

// The erased keys are listed while few, so that the owner asks about
// those alone; past that, or after a clear, any key may be gone.
TEST(GenerationalCache, ListsTheKeysItErased) {
  constexpr Op I = Op::Insert, E = Op::Erase, N = Op::NextGeneration, T = Op::Trim, C = Op::Clear;
  struct Case {
    std::string name;
    std::vector<Step> steps;
    uint64_t probe;
    bool none;
    bool may_include;
  };
  std::vector<Step> many;
  for (uint64_t key = 1; key <= 17; ++key)
    many.push_back({I, key, 1});
  for (uint64_t key = 1; key <= 17; ++key)
    many.push_back({E, key});
  const std::vector<Case> cases = {
      {"nothing erased", {{I, 1, 5}, {I, 2, 5}, {E, 3}}, 1, true, false},
      {"an erased key", {{I, 1, 5}, {I, 2, 5}, {E, 1}}, 1, false, true},
      {"a key kept beside an erased one", {{I, 1, 5}, {I, 2, 5}, {E, 1}}, 2, false, false},
      {"a trim's eviction", {{I, 1, 5}, {N}, {N}, {T}}, 1, false, true},
      {"a new generation forgets", {{I, 1, 5}, {E, 1}, {N}}, 1, true, false},
      {"a cleared cache", {{I, 1, 5}, {C}}, 9, false, true},
      {"a cleared empty cache", {{C}}, 9, true, false},
      {"more erased than listed", many, 99, false, true},
  };
  for (const Case& c : cases) {
    GenerationalCache<Aged> cache;
    expect_same_as_walk(cache, c.steps, 0, c.name);
    EXPECT_EQ(cache.erased_keys().none(), c.none) << c.name;
    EXPECT_EQ(cache.may_have_erased(c.probe), c.may_include) << c.name;
  }
}

// An entry that names its owner is noted with it when it is erased or
// taken over by another owner's, so that the owner's records of it are
// found; one replaced by the same owner's is no loss to note.
TEST(GenerationalCache, NotesTheOwnerOfWhatItErasedOrGaveToAnother) {
  struct Owned {
    uint32_t generation = 0;
    uint32_t cost = 0;
    uint64_t text_key = 0;
  };
  struct Case {
    std::string name;
    std::function<void(GenerationalCache<Owned>&)> step;
    std::vector<std::pair<uint64_t, uint64_t>> noted;  // (key, owner)
  };
  const std::vector<Case> cases = {
      {"an erased entry", [](auto& cache) { cache.erase(1); }, {{1, 7}}},
      {"an entry replaced by its owner's",
       [](auto& cache) {
         cache.insert_or_assign(1, {1, 5, 7});
       },
       {}},
      {"an entry replaced by another owner's",
       [](auto& cache) {
         cache.insert_or_assign(1, {1, 5, 8});
       },
       {{1, 7}}},
  };
  for (const Case& c : cases) {
    GenerationalCache<Owned> cache;
    cache.insert_or_assign(1, {1, 5, 7});
    c.step(cache);
    std::vector<std::pair<uint64_t, uint64_t>> noted;
    for (const ErasedEntry& e : cache.erased_keys().ids())
      noted.emplace_back(e.key, e.owner);
    EXPECT_EQ(noted, c.noted) << c.name;
  }
}

// An entry found without a use stays its key's, unchanged, while the
// change count stands: a new key, a use or a trim that evicts nothing
// leave it; an erase, a replacement, an eviction or a clear count.
TEST(GenerationalCache, CountsTheChangesThatMoveAnEntryFoundBefore) {
  struct Case {
    std::string name;
    std::function<void(GenerationalCache<Aged>&)> step;
    bool changed;
  };
  const std::vector<Case> cases = {
      {"a new key",
       [](auto& cache) {
         cache.insert_or_assign(2, {1, 5});
       },
       false},
      {"a use", [](auto& cache) { cache.use(1, 2); }, false},
      {"an erase of a missing key", [](auto& cache) { cache.erase(3); }, false},
      {"a trim that evicts nothing", [](auto& cache) { cache.trim(1, 0); }, false},
      {"a replaced entry",
       [](auto& cache) {
         cache.insert_or_assign(1, {1, 6});
       },
       true},
      {"an erased entry", [](auto& cache) { cache.erase(1); }, true},
      {"an evicted entry", [](auto& cache) { cache.trim(3, 0); }, true},
      {"a clear", [](auto& cache) { cache.clear(); }, true},
  };
  for (const Case& c : cases) {
    GenerationalCache<Aged> cache;
    cache.insert_or_assign(1, {1, 5});
    const Aged* found = cache.peek(1);
    ASSERT_NE(found, nullptr);
    const uint64_t before = cache.changes();
    c.step(cache);
    EXPECT_EQ(cache.changes() != before, c.changed) << c.name;
    if (!c.changed) {
      EXPECT_EQ(cache.peek(1), found) << c.name;
    }
  }
}

TEST(GenerationalCache, LongScriptTrimsAsAFullWalkDoes) {
  // A fixed pseudo-random mix of every step over a few dozen keys.
  std::vector<Step> steps;
  uint64_t state = 0x9E3779B97F4A7C15u;
  const auto next = [&](uint32_t n) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>((state >> 33) % n);
  };
  for (int i = 0; i < 4000; ++i) {
    const uint32_t roll = next(20);
    const uint64_t key = next(40);
    if (roll < 6) {
      steps.push_back({Op::Insert, key, 1 + next(100)});
    } else if (roll < 12) {
      steps.push_back({Op::Use, key});
    } else if (roll < 13) {
      steps.push_back({Op::Erase, key});
    } else if (roll < 17) {
      steps.push_back({Op::NextGeneration});
    } else if (roll < 19) {
      steps.push_back({Op::Trim});
    } else {
      steps.push_back({Op::IdleTrim});
    }
  }
  GenerationalCache<Aged> cache;
  expect_same_as_walk(cache, steps, 700, "long script");
}

}  // namespace
}  // namespace tarn
