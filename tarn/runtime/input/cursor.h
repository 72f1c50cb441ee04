#pragma once

// Which cursor the window shows for the pointer: the one the element under
// it (or the pressed one, while a press is held) or its nearest ancestor
// sets, the caret over text fields, else the arrow. A query; the window
// host hands its answer to apply_os_cursor.

#include "tarn-core/shape.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/states/cursor_request.h"

namespace tarn {

struct PointerState;

[[nodiscard]] CursorRequest cursor_for_pointer(const HitCx& hit, const PointerState& pointer,
                                               Point window_size);

}  // namespace tarn
