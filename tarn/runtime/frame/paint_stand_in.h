#pragma once

#include <cstdint>
#include <span>

namespace tarn {

class Runtime;

// The paint of the frame until the paint pass takes over: every node that
// is not leaving is painted over its laid-out rectangle as one rounded box,
// its background or a clear one. Answers whether something painted moves
// (never, here).
bool paint_stand_in(Runtime& runtime, std::span<const std::uint8_t> exiting);

}  // namespace tarn
