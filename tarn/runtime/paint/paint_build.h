#pragma once

namespace tarn {

struct PaintCx;

// The paint pass: turns the laid-out retained tree into the frame's
// display list. True when the pass left something that needs another
// frame step: a loop it drew moves at every display interval.
bool paint_build(const PaintCx& px);

// Keep's check of the frame the last pass painted: the same frame painted
// again with keep off, over the same inputs (the pictures as the frame
// read them among them), must match it record for record; a difference
// stops the program. The paint state stays as the frame's pass left it.
void check_kept_frame(const PaintCx& px);

}  // namespace tarn
