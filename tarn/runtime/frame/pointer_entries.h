#pragma once

// The window host's pointer entries into the runtime, in logical window
// units, with the host's input time in seconds; and the records the hit
// and hover queries read, taken from the runtime.

#include "tarn-core/shape.h"
#include "tarn/runtime/input/hit_queries.h"
#include "tarn/runtime/input/hover.h"

namespace tarn {

class Runtime;

[[nodiscard]] HitCx hit_records(const Runtime& rt);
[[nodiscard]] HoverCx hover_records(Runtime& rt);

void host_pointer_move(Runtime& rt, Point p, double now);
void host_pointer_press(Runtime& rt, Point p, double now);
void host_pointer_release(Runtime& rt, Point p, double now);
void host_pointer_left(Runtime& rt, double now);

}  // namespace tarn
