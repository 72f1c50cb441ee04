#pragma once

#include "tarn/runtime/paint/paint_cx.h"

namespace tarn {

class Runtime;

// The runtime's records that one paint pass works on.
[[nodiscard]] PaintCx paint_records(Runtime& rt);

// The frame's paint: the pass over the records, then the tooltip drawn
// over what it drew. True when a loop the pass drew needs the next frame.
bool paint_frame(Runtime& rt);

}  // namespace tarn
