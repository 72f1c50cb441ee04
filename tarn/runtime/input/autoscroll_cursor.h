#pragma once

// The pictures the running middle-button autoscroll shows for the pointer:
// a neutral disc while the pointer rests in the dead zone, else an arrow
// the way the content moves.

#include "tarn/runtime/input/autoscroll.h"
#include "tarn/states/cursor_request.h"

namespace tarn {

// The cursor for the running autoscroll; each picture is drawn once.
[[nodiscard]] CursorRequest autoscroll_cursor(const anchor_autoscroll::Active& active);

}  // namespace tarn
