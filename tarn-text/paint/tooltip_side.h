#pragma once

#include <cstdint>

namespace tarn {

// The side of its anchor a tooltip prefers; without one it goes below.
enum class TooltipSide : std::uint8_t { Above = 0, Below = 1, Left = 2, Right = 3 };

}  // namespace tarn
