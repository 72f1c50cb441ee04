#pragma once

// A generational text cache: its entries by key, and what they cost by the
// generation they were last used in, so that a trim which cannot evict
// anything knows it without walking the entries (each entry walked is a
// cache miss, every applied frame).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "base/change_list.h"
#include "base/entry_index.h"

namespace tarn {

// The total cost of a cache's entries, and the part last used in each of
// the latest generations. A generation older than the window counts only
// in the total.
class GenerationCosts {
 public:
  void add(uint32_t generation, uint64_t cost);
  void remove(uint32_t generation, uint64_t cost);
  void clear() { *this = {}; }
  // Whether the entries aged 2 or more at `g` (as `trim_to_budget` ages
  // them) may cost more than `budget`: exactly when they do, unless `g`
  // lies behind the window, which answers true.
  [[nodiscard]] bool may_exceed(uint32_t g, uint64_t budget) const;

 private:
  static constexpr uint32_t kWindow = 4;
  [[nodiscard]] bool in_window(uint32_t generation) const {
    return generation <= newest_ && newest_ - generation < kWindow;
  }
  uint64_t total_ = 0;
  // The latest generation added; `recent_[x % kWindow]` is the cost of the
  // entries of generation x for x in (newest_ - kWindow, newest_].
  uint32_t newest_ = 0;
  std::array<uint64_t, kWindow> recent_{};
};

// An entry a cache erased, or replaced by one of another owner: its key,
// and the key of the record that owned it where entries name one (a
// layout's `text_key`), else 0.
struct ErasedEntry {
  uint64_t key = 0;
  uint64_t owner = 0;
};

// The entries a cache erased since its owner last forgot them, listed
// while they are few: an owner keeping records by the cache's keys, or by
// its entries' owners, looks up those alone rather than each record. A
// frame erases the few layouts of the texts it edited; a trim that evicts
// more has its owner look at every record, as it would anyway.
using ErasedKeys = base::ChangeList<ErasedEntry, 16>;

template <class Entry>
[[nodiscard]] uint64_t owner_key(const Entry& entry) {
  if constexpr (requires { entry.text_key; }) {
    return entry.text_key;
  } else {
    return 0;
  }
}

// `Entry` has a `generation` (the last one it was used in) and a `cost`.
// Read-only iteration; every change goes through the members that keep the
// costs.
template <class Entry>
class GenerationalCache {
 public:
  using Map = std::unordered_map<uint64_t, Entry>;
  using const_iterator = typename Map::const_iterator;

  GenerationalCache() = default;
  // The index points into this cache's own map: a copy would point into
  // the other's. A move takes the map's nodes, and the index with them.
  GenerationalCache(const GenerationalCache&) = delete;
  GenerationalCache& operator=(const GenerationalCache&) = delete;
  GenerationalCache(GenerationalCache&&) noexcept = default;
  GenerationalCache& operator=(GenerationalCache&&) noexcept = default;
  ~GenerationalCache() = default;

  [[nodiscard]] const Map& entries() const { return map_; }
  [[nodiscard]] const_iterator begin() const { return map_.begin(); }
  [[nodiscard]] const_iterator end() const { return map_.end(); }
  [[nodiscard]] size_t size() const { return map_.size(); }
  [[nodiscard]] bool contains(uint64_t key) const { return index_.find(key) != nullptr; }
  [[nodiscard]] const_iterator find(uint64_t key) const { return map_.find(key); }
  // A hit: the entry counts as used in `generation`. None when absent.
  Entry* use(uint64_t key, uint32_t generation);
  // The entry at `key`, found without counting as a use; none when absent.
  // It stays this key's entry, unchanged, while `changes` stays the same.
  [[nodiscard]] Entry* peek(uint64_t key) const { return index_.find(key); }
  // Where `peek` starts reading for `key`.
  [[nodiscard]] const void* slot_of(uint64_t key) const { return index_.slot_of(key); }
  // A hit on an entry found before: it counts as used in `generation`.
  void use_entry(Entry& entry, uint32_t generation);
  // Counts each entry erased or replaced: inserting a new key moves no
  // entry, so an entry found before holds while the count stays.
  [[nodiscard]] uint64_t changes() const { return changes_; }
  void insert_or_assign(uint64_t key, Entry entry);
  const_iterator erase(const_iterator it);
  void erase(uint64_t key);
  template <class Pred>
  void erase_if(Pred pred);
  void clear();
  // Sets what the costs do not count (neither generation nor cost) on every
  // entry: `mark(key, entry)`.
  template <class Mark>
  void mark_each(Mark mark);
  // `trim_to_budget` at `g`, without a walk when it would evict nothing.
  void trim(uint32_t g, uint64_t budget);
  // Every entry erased, or replaced by one of another owner, is noted
  // here: what was mapped to a layout can only have lost it through an
  // entry listed.
  [[nodiscard]] const ErasedKeys& erased_keys() const { return erased_; }
  // Whether the entry at `key` may have gone since: always, once every
  // entry counts.
  [[nodiscard]] bool may_have_erased(uint64_t key) const;
  void forget_erased_keys() { erased_.clear(); }

 private:
  Map map_;
  // The hits a frame's measures ask for go through the index: a first
  // frame asks for thousands of layouts, each one's bucket and nodes long
  // out of the cache.
  base::EntryIndex<Entry> index_;
  GenerationCosts costs_;
  ErasedKeys erased_{ErasedKeys::Start::Listing};
  uint64_t changes_ = 0;
};

}  // namespace tarn

#include "tarn-text/layout/cache_upkeep.h"

namespace tarn {

template <class Entry>
Entry* GenerationalCache<Entry>::use(uint64_t key, uint32_t generation) {
  Entry* const hit = index_.find(key);
  if (hit == nullptr) return nullptr;
  use_entry(*hit, generation);
  return hit;
}

template <class Entry>
void GenerationalCache<Entry>::use_entry(Entry& entry, uint32_t generation) {
  if (entry.generation == generation) return;
  costs_.remove(entry.generation, entry.cost);
  costs_.add(generation, entry.cost);
  entry.generation = generation;
}

template <class Entry>
void GenerationalCache<Entry>::insert_or_assign(uint64_t key, Entry entry) {
  costs_.add(entry.generation, entry.cost);
  const uint64_t owner = owner_key(entry);
  const auto [it, inserted] = map_.try_emplace(key, std::move(entry));
  if (inserted) {
    index_.insert(key, &it->second);
    return;
  }
  costs_.remove(it->second.generation, it->second.cost);
  if (owner_key(it->second) != owner) erased_.note({key, owner_key(it->second)});
  it->second = std::move(entry);
  ++changes_;
}

template <class Entry>
typename GenerationalCache<Entry>::const_iterator GenerationalCache<Entry>::erase(
    const_iterator it) {
  costs_.remove(it->second.generation, it->second.cost);
  erased_.note({it->first, owner_key(it->second)});
  index_.erase(it->first);
  ++changes_;
  return map_.erase(it);
}

template <class Entry>
void GenerationalCache<Entry>::erase(uint64_t key) {
  if (const auto it = map_.find(key); it != map_.end()) erase(it);
}

template <class Entry>
template <class Pred>
void GenerationalCache<Entry>::erase_if(Pred pred) {
  for (auto it = begin(); it != end();)
    it = pred(*it) ? erase(it) : std::next(it);
}

template <class Entry>
void GenerationalCache<Entry>::clear() {
  if (!map_.empty()) erased_.mark_all();
  ++changes_;
  map_.clear();
  index_.clear();
  costs_.clear();
}

template <class Entry>
bool GenerationalCache<Entry>::may_have_erased(uint64_t key) const {
  return erased_.all() ||
         std::ranges::any_of(erased_.ids(), [&](const ErasedEntry& e) { return e.key == key; });
}

template <class Entry>
template <class Mark>
void GenerationalCache<Entry>::mark_each(Mark mark) {
  for (auto& [key, entry] : map_)
    mark(key, entry);
}

template <class Entry>
void GenerationalCache<Entry>::trim(uint32_t g, uint64_t budget) {
  if (!costs_.may_exceed(g, budget)) return;
  trim_to_budget(
      *this, g, budget, [](const Entry& e) { return e.generation; },
      [](const Entry& e) { return uint64_t{e.cost}; });
}

}  // namespace tarn
