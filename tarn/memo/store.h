#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/rc.h"
#include "tarn/memo/deps.h"
#include "tarn/memo/key_hash.h"

namespace tarn {

using SharedPath = base::Rc<std::string>;

// One memoised region, named by its key path.
struct MemoEntry {
  SharedPath path = SharedPath::make();
  std::uint64_t hash = 0;  // memo_key_hash of the region
  std::vector<SharedPath> children;
  std::uint64_t last_used = 0;  // generation
  // The memo hash of the reused region that last stamped this one.
  std::uint64_t claim = 0;
  std::vector<MemoDep> deps;
};

// A window's memoised regions, kept between builds.
class MemoStore {
 public:
  using Entries = std::unordered_map<std::string, MemoEntry, KeyPathHash, std::equal_to<>>;

  // Adds or replaces the entry of its path.
  void insert(MemoEntry entry);
  [[nodiscard]] const MemoEntry* find(std::string_view path) const;
  [[nodiscard]] MemoEntry* find(std::string_view path);
  [[nodiscard]] bool contains_hash(std::uint64_t hash) const { return hashes_.contains(hash); }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] const Entries& entries() const { return entries_; }

  [[nodiscard]] std::uint64_t generation() const { return generation_; }
  // The start of a build: the build table is emptied, keeping its capacity.
  void begin_build();

  // What this build recorded, by memo hash.
  std::unordered_map<std::uint64_t, SharedPath>& build_table() { return build_table_; }

  // Removes every entry last used before `threshold`; nothing unless the
  // store has reached that generation.
  void evict_before(std::uint64_t threshold);
  // Removes every entry whose path, or the rest of its path after one of its
  // "/" separators, begins with `text`; `text` need not end at a separator.
  void forget_path(std::string_view text);

 private:
  template <class Pred>
  void remove_if(Pred pred);

  Entries entries_;
  std::unordered_set<std::uint64_t> hashes_;
  std::unordered_map<std::uint64_t, SharedPath> build_table_;
  std::uint64_t generation_ = 0;
};

// A reused region to stamp: its key path and the claim of the reuse root.
struct ReuseStamp {
  SharedPath path;
  std::uint64_t claim = 0;
};

// Stamps the reused regions and their descendants with `generation`; a
// region two roots share is walked once and keeps the first root's claim.
void memo_mark_reused(MemoStore& store, std::vector<ReuseStamp> work, std::uint64_t generation);

}  // namespace tarn
