#pragma once

#include "tarn/runtime/paint/paint_cx.h"

namespace tarn {

class Runtime;

// The runtime's records that one paint pass works on.
[[nodiscard]] PaintCx paint_records(Runtime& rt);

}  // namespace tarn
