#pragma once

#include <cstdint>

namespace tarn {

// What a request for the window's size asks: only to place the window, or to
// resize it and place it. A place-only request fills no values a resize
// left pending.
enum class SizeRequestKind : std::uint8_t { Place = 0, ResizeAndPlace = 1 };

}  // namespace tarn
