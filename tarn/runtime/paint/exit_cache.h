#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tarn {

class Runtime;

// Which retained nodes are leaving (1), in arena order, as built for one
// frame and node count; stale answers are never used.
struct ExitCache {
  std::optional<std::vector<std::uint8_t>> leaving;
  std::uint64_t frame = 0;

  [[nodiscard]] bool current(std::uint64_t frame_counter, std::size_t node_count) const {
    return leaving && frame == frame_counter && leaving->size() == node_count;
  }
};

// Fills the runtime's exit cache for its frame counter, with the answers
// `Runtime::node_in_exit` gives by walking the ancestors.
void fill_exit_cache(Runtime& rt);

}  // namespace tarn
