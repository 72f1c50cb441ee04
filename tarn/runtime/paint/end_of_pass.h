#pragma once

namespace tarn {

struct PaintCx;
struct PaintPass;
struct PaintState;

// Closes the frame after the walk: every open layer scope is closed and
// what input, the tooltip, the renderers and the next pass read is stored.
void finish_paint_pass(const PaintCx& px, PaintPass& pass);

// The owner tags cover every record of the display list, the ones drawn
// over the pass (the tooltip) included.
void cover_owner_tags(PaintState& paint);

}  // namespace tarn
