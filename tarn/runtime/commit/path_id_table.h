#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarn::commit {

// Node ids by element path, for good: a path once seen keeps its id. The
// paths' characters sit back to back in one buffer and the table probes
// open slots, so a first frame's thousands of new paths cost no entry or
// key allocation each.
class PathIdTable {
 public:
  [[nodiscard]] std::optional<std::uint64_t> find(std::string_view path) const;
  // The id `path` has, giving it `id` (never 0) when it has none; whether
  // it was new.
  std::pair<std::uint64_t, bool> try_emplace(std::string_view path, std::uint64_t id);
  [[nodiscard]] std::size_t size() const { return count_; }

 private:
  struct Entry {
    std::uint64_t hash = 0;
    std::uint64_t id = 0;  // 0: an open slot
    std::size_t offset = 0;
    std::size_t length = 0;
  };

  [[nodiscard]] std::size_t slot_of(std::string_view path, std::uint64_t hash) const;
  void grow();

  std::vector<Entry> entries_;  // a power of two long, at most half full
  std::string text_;            // every path's characters
  std::size_t count_ = 0;
};

}  // namespace tarn::commit
