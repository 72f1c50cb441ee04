#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarn {

// Which retained nodes are leaving (1), in arena order, as built for one
// frame and node count; stale answers are never used.
struct ExitCache {
  std::optional<std::vector<std::uint8_t>> leaving;
  std::uint64_t frame = 0;
  // Set when the table was filled without a node leaving.
  bool none = false;
  // The nodes the presence map listed as leaving, sorted, at its count of
  // changes `presence_changes`; none before the first fill.
  std::optional<std::vector<std::uint64_t>> listed;
  std::uint64_t presence_changes = 0;
  // Set when that listing found no node entering either.
  bool all_present = false;

  [[nodiscard]] bool current(std::uint64_t frame_counter, std::size_t node_count) const {
    return leaving && frame == frame_counter && leaving->size() == node_count;
  }
};

}  // namespace tarn
