#pragma once

namespace tarn {

class Runtime;
struct PaintPass;

// Closes the frame after the walk: every open layer scope is closed, the
// owner tags cover every record, and what input, the renderers and the
// next pass read is stored; then hover follows the new hit list. Answers
// whether hover or press styling changed.
bool finish_paint_pass(Runtime& rt, PaintPass& pass);

}  // namespace tarn
