#pragma once

#include <cstdint>

namespace tarn {

// One run of retained nodes that memo reuse carried into the new node list,
// in the order of reuse: old_nodes[old_start, old_start + count) now stand
// at new_nodes[new_start, new_start + count), in the same order.
struct ReuseRecord {
  std::uint64_t new_start = 0;
  std::uint64_t old_start = 0;
  std::uint64_t count = 0;
  // The run's nodes keep their paths, so what was recorded of them still holds.
  std::uint8_t path_unchanged = 0;
  // How the old nodes came over: one of the three below.
  std::uint8_t moved = 0;
};

// The old nodes were copied; the previous list keeps them.
inline constexpr std::uint8_t kRunCopied = 0;
// They were moved out of the previous list, leaving placeholders.
inline constexpr std::uint8_t kRunMoved = 1;
// They stayed at their own indexes in the previous list's storage, which
// the new list then took over; the list that stands for the previous one
// holds the placeholders a move leaves.
inline constexpr std::uint8_t kRunStayed = 2;

}  // namespace tarn
