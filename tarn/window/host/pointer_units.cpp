#include "tarn/window/host/pointer_units.h"

#include <chrono>

#include "tarn/runtime/runtime.h"

namespace tarn {

double input_seconds(const wsys::EventLoop& loop) {
  return std::chrono::duration<double>(loop.now().time_since_epoch()).count();
}

Point logical_point(const Runtime& runtime, wsys::window_event::CursorMoved at) {
  const float s = runtime.metrics.scale_factor;
  return Point{static_cast<float>(at.x) / s, static_cast<float>(at.y) / s};
}

}  // namespace tarn
