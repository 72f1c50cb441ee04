#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tarn-core/rect.h"

namespace tarn {

class ScrollTable;
struct RetainedNode;
struct WindowMetrics;

// The boxes of a byte range of a node's laid-out text in window points, a
// box per line piece; an elided middle maps onto its marker. Nothing
// without a layout.
void laid_text_rects(const ScrollTable& states, const WindowMetrics& metrics,
                     std::span<const RetainedNode> nodes, std::uint32_t index, std::uint64_t start,
                     std::uint64_t end, std::vector<Rect>& out);

}  // namespace tarn
