#pragma once

namespace tarn {

struct PaintCx;

// The paint pass: turns the laid-out retained tree into the frame's
// display list. True when the pass left something that needs another
// frame step: a loop it drew moves at every display interval.
bool paint_build(const PaintCx& px);

}  // namespace tarn
