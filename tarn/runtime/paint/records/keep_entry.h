#pragma once

#include <cstdint>

namespace tarn {

// A run of one list that a node's subtree produced: [start, end).
struct KeepRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;

  [[nodiscard]] std::uint32_t size() const { return end - start; }
  friend bool operator==(const KeepRange&, const KeepRange&) = default;
};

inline constexpr std::uint64_t kNoKeepNode = ~std::uint64_t{0};

// What a node's subtree produced in one pass and from which inputs; the
// next pass copies the subtree's output when nothing of it changed.
struct KeepEntry {
  std::uint64_t node_id = kNoKeepNode;
  std::uint64_t row_hash = 0;
  // The part of the row hash read from the motion scene, which the next
  // pass takes as it is while the scene reports the node unchanged.
  std::uint64_t scene_hash = 0;
  std::uint64_t paint_hash = 0;  // 0 until the node's paint record is final
  KeepRange instances;
  KeepRange pointer_regions;
  KeepRange wheel_regions;
  KeepRange window_regions;
  KeepRange tooltip_regions;
  KeepRange help_regions;
  KeepRange drawn;
  KeepRange glyph_pages;
  KeepRange draw_items;
  std::uint32_t generation = 0;
  std::int32_t parent_offset = 0;  // node index minus parent index, 0 for a root
  std::uint32_t subtree_end = 0;   // the first node after the subtree
  std::uint8_t keepable = 0;
  std::uint8_t fit = 0;
  // Set when the node's last visit placed it from its edges alone: in its
  // subtree's place, unanchored, unscaled and unturned in its scene record
  // and in the paint record it stored, in no snap blend, neither skipped
  // nor hidden. It speaks of the paint record stored beside the entry, and
  // moves with it.
  std::uint8_t placed_by_edges = 0;
  // The node's kKeepText and kKeepAnchored bits, which its revision holds.
  std::uint8_t declared = 0;
};

// Bits of a node's declaration its entry keeps: it holds a text, it is
// anchored.
inline constexpr std::uint8_t kKeepText = 1;

inline constexpr std::uint8_t kKeepAnchored = 2;

}  // namespace tarn
