#pragma once

// The pointer as the runtime takes it from the window system: in logical
// units, at the loop's clock.

#include "platform/wsys/event_loop.h"
#include "tarn-core/shape.h"

namespace tarn {

class Runtime;

// The loop's now, in the seconds the runtime's input times are kept in.
[[nodiscard]] double input_seconds(const wsys::EventLoop& loop);

// A point in the window's pixels, in logical units at the runtime's scale.
[[nodiscard]] Point logical_point(const Runtime& runtime, wsys::window_event::CursorMoved at);

}  // namespace tarn
