#pragma once

#include <cstdint>

namespace tarn {

// The pointer button an event came from, numbered as the window host numbers
// them.
enum class PointerButton : std::uint16_t {
  Primary = 0,
  Secondary = 1,
  Middle = 2,
  Back = 3,
  Forward = 4,
  Other = 5,
};

}  // namespace tarn
