#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarn {

// Node ids by element path. The paths' characters sit back to back in one
// buffer and the table probes open slots, so a first frame's thousands of
// new paths cost no entry or key allocation each, and a table filled again
// from a node list keeps its storage.
class PathIdTable {
 public:
  [[nodiscard]] std::optional<std::uint64_t> find(std::string_view path) const;
  [[nodiscard]] bool contains(std::string_view path) const { return find(path).has_value(); }
  // The id `path` has, giving it `id` when it has none; whether it was new.
  std::pair<std::uint64_t, bool> try_emplace(std::string_view path, std::uint64_t id);
  // Room for `count` paths without growing again.
  void reserve(std::size_t count);
  // No paths, the storage kept for the next fill.
  void clear();
  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] bool empty() const { return count_ == 0; }

 private:
  static constexpr std::size_t kOpen = static_cast<std::size_t>(-1);

  struct Entry {
    std::uint64_t hash = 0;
    std::uint64_t id = 0;
    std::size_t offset = kOpen;  // kOpen: an open slot
    std::size_t length = 0;
  };

  [[nodiscard]] std::size_t slot_of(std::string_view path, std::uint64_t hash) const;
  void rehash(std::size_t length);

  std::vector<Entry> entries_;  // a power of two long, at most half full
  std::string text_;            // every path's characters
  std::size_t count_ = 0;
};

}  // namespace tarn
