#pragma once

// After a paint, the offsets move so that anchors and reveals hold against
// the painted rectangles.

#include <cstdint>
#include <functional>

namespace tarn {

struct ScrollCx;

// Settles every anchor and reveal, calling `paint_again` after each pass
// that moved an offset (three at most); requests whose container is gone
// are dropped. Returns how many times it painted.
std::uint32_t settle_scroll(const ScrollCx& cx, const std::function<void()>& paint_again);

}  // namespace tarn
