#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/key_hasher.h"
#include "tarn/runtime/tree/node_path.h"

namespace tarn {

// Node ids by element path. The table probes open slots and each entry
// holds its path as a `NodePath`, so a first frame's thousands of new paths
// cost no entry or key allocation each, the nodes given those paths share
// the table's text, and a table filled again from a node list keeps its
// storage and shares the nodes' text.
class PathIdTable {
 public:
  // What a path has in the table after `try_emplace`: its id, whether the
  // call gave it, and the text the table holds for it.
  struct Placed {
    std::uint64_t id = 0;
    bool fresh = false;
    NodePath path;
  };

  [[nodiscard]] std::optional<std::uint64_t> find(std::string_view path) const;
  [[nodiscard]] bool contains(std::string_view path) const { return find(path).has_value(); }
  // The id `path` has, giving it `id` when it has none; a new path's text is
  // written into the table's own blocks.
  Placed try_emplace(std::string_view path, std::uint64_t id);
  // The same for the path `head` and `tail` spell one after the other,
  // written once, into the table's blocks, whether or not it is new.
  Placed try_emplace_parts(std::string_view head, std::string_view tail, std::uint64_t id);
  // The same, a new path sharing the text `path` holds.
  Placed try_emplace_shared(const NodePath& path, std::uint64_t id);
  // Room for `count` paths without growing again.
  void reserve(std::size_t count);
  // No paths, the storage kept for the next fill.
  void clear();
  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] bool empty() const { return count_ == 0; }

 private:
  // Set in the hash an entry keeps, so that no held path reads as open.
  static constexpr std::uint64_t kHeld = std::uint64_t{1} << 63;
  static constexpr std::size_t kFirstLength = 16;

  struct Entry {
    std::uint64_t hash = 0;  // 0: an open slot
    std::uint64_t id = 0;
    NodePath path;
  };

  // The hash an entry holds for the path.
  [[nodiscard]] static std::uint64_t hash_of(std::string_view path);
  [[nodiscard]] std::size_t slot_of(std::string_view path, std::uint64_t hash) const;
  // The entry of `path`, open when the table does not hold it.
  Entry& entry_for(std::string_view path, std::uint64_t hash);
  void rehash(std::size_t length);

  std::vector<Entry> entries_;  // a power of two long, at most three quarters full
  PathTexts texts_;             // where paths given as text are written
  std::size_t count_ = 0;
};

// Only the table's own slots depend on the hash, and the text is compared
// on a match: one folded multiply over the bytes spreads paths well enough,
// without the rounds a key that outlives the table gets on top.
inline std::uint64_t PathIdTable::hash_of(std::string_view path) {
  return base::fold_hash_bytes({reinterpret_cast<const std::uint8_t*>(path.data()), path.size()}) |
         kHeld;
}

// Inlined into each probe, as `entry_for` is: a first frame places every
// path of its tree, the refill after it every path again, and the call
// cost about as much as the probe it made.
[[gnu::always_inline]] inline std::size_t PathIdTable::slot_of(std::string_view path,
                                                               std::uint64_t hash) const {
  const std::size_t mask = entries_.size() - 1;
  std::size_t at = static_cast<std::size_t>(hash) & mask;
  while (true) {
    const Entry& e = entries_[at];
    if (e.hash == 0) return at;
    if (e.hash == hash && e.path == path) return at;
    at = (at + 1) & mask;
  }
}

// At most three quarters full: a first frame's table, zeroed once and
// copied once, mostly takes half the cache lines it would at half full,
// for a few more probes a new path.
[[gnu::always_inline]] inline PathIdTable::Entry& PathIdTable::entry_for(std::string_view path,
                                                                         std::uint64_t hash) {
  if (4 * (count_ + 1) > 3 * entries_.size()) rehash(std::max(kFirstLength, 2 * entries_.size()));
  return entries_[slot_of(path, hash)];
}

// Inline: a first frame places each of its paths here, and the call and
// the record it handed back cost about as much as the probe.
[[gnu::always_inline]] inline PathIdTable::Placed PathIdTable::try_emplace_parts(
    std::string_view head, std::string_view tail, std::uint64_t id) {
  const std::string_view path = texts_.write(head, tail);
  const std::uint64_t hash = hash_of(path);
  Entry& e = entry_for(path, hash);
  if (e.hash != 0) return {e.id, false, e.path};
  e.hash = hash;
  e.id = id;
  e.path = texts_.keep_written(static_cast<std::uint32_t>(path.size()));
  ++count_;
  return {id, true, e.path};
}

}  // namespace tarn
