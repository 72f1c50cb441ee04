#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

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

  struct Entry {
    std::uint64_t hash = 0;  // 0: an open slot
    std::uint64_t id = 0;
    NodePath path;
  };

  [[nodiscard]] std::size_t slot_of(std::string_view path, std::uint64_t hash) const;
  // The entry of `path`, open when the table does not hold it.
  Entry& entry_for(std::string_view path, std::uint64_t hash);
  void rehash(std::size_t length);

  std::vector<Entry> entries_;  // a power of two long, at most three quarters full
  PathTexts texts_;             // where paths given as text are written
  std::size_t count_ = 0;
};

}  // namespace tarn
