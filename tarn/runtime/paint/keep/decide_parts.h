#pragma once

// What keep's decision lends the steps of the walk that record entries
// and close subtrees.

#include <cstdint>

namespace tarn {

struct KeepFrame;
struct PaintCx;

// A flag as the keep log writes it.
[[nodiscard]] const char* yes_no(bool v);

// Each node's subtree end by index, as the tree's parents give them.
void find_subtree_ends(const PaintCx& px, KeepFrame& frame);

// A node of a decision left to the walk, as the walk notes its entry. It
// is counted as its entry is written: a node settled in a run the walk
// drops is decided again as its visit notes it. With no last entry,
// whether the scene changed does not enter the answer.
void decide_in_walk(const PaintCx& px, KeepFrame& frame, std::uint32_t i);

}  // namespace tarn
