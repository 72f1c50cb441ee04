#pragma once

#include "tarn/runtime/paint/paint_cx.h"

namespace tarn {

class Runtime;
struct LiveFrame;

// The runtime's records that one paint pass works on.
[[nodiscard]] PaintCx paint_records(Runtime& rt);

// The frame's paint: the pass over the records, then the tooltip drawn
// over what it drew, then hover following the new hit list. True when a
// loop the pass drew needs the next frame or hover or press styling
// changed.
bool paint_frame(Runtime& rt);

// The runtime's part of the decision whether frames can be drawn without
// a paint pass.
[[nodiscard]] LiveFrame live_frame(const Runtime& rt);

}  // namespace tarn
