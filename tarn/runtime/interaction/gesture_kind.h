#pragma once

#include <cstdint>

namespace tarn {

// The touchpad gestures an element can handle: a pinch, a turn, and the
// two-finger double tap that magnifies to fit.
enum class GestureKind : std::uint32_t { Magnify = 0, Rotate = 1, SmartMagnify = 2 };

}  // namespace tarn
