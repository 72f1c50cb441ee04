#pragma once

// Paint keep's check against a fresh paint: a frame that copied kept
// subtrees must hold exactly what the walk draws when it copies nothing.

#include "base/result.h"

namespace tarn {

struct DisplayList;
struct InputRegions;

// The records and input regions of two passes over one frame; an error
// names the first list in which they differ and where.
[[nodiscard]] base::Result<void> same_paint(const DisplayList& kept,
                                            const InputRegions& kept_regions,
                                            const DisplayList& fresh,
                                            const InputRegions& fresh_regions);

}  // namespace tarn
