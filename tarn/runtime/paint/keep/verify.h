#pragma once

// Paint keep's check against a fresh paint: a frame that copied kept
// subtrees must hold exactly what the walk draws when it copies nothing.

#include <span>
#include <string>

#include "base/result.h"

namespace tarn {

struct DisplayList;
struct InputRegions;
struct PaintCx;
struct RetainedNode;

// The records and input regions of two passes over one frame; an error
// names the first list in which they differ and where.
[[nodiscard]] base::Result<void> same_paint(const DisplayList& kept,
                                            const InputRegions& kept_regions,
                                            const DisplayList& fresh,
                                            const InputRegions& fresh_regions);

// The first record the two passes differ in, both ways, and the innermost
// node whose entry in the kept list holds it, which names the subtree a
// kept frame drew wrong; "no node" when the records agree.
[[nodiscard]] std::string first_different_owner(const DisplayList& kept, const DisplayList& fresh,
                                                std::span<const RetainedNode> nodes);

// For the keep log, what keep decided of that node from what: the hashes
// its kept and its fresh entry hold, and the frame and resting place the
// scene holds of it, which its placement reads. Kept and fresh hashes
// that agree beside records that differ name an input the hashes miss.
[[nodiscard]] std::string different_owner_inputs(const PaintCx& px, const DisplayList& kept,
                                                 const DisplayList& fresh);

}  // namespace tarn
