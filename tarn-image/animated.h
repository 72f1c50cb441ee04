#pragma once

// Animated GIF, PNG and WebP files as pictures: every frame decoded once into
// its own mip chain, with the delays summed into end times.

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "tarn-core/image.h"

namespace tarn {

struct NotAnimated {};

// An animation (or, past the memory estimate, the still of its first frame),
// an animation that cannot be shown, or bytes the still decoders take.
using AnimatedDecode = std::variant<ImageData, std::string, NotAnimated>;

inline constexpr uint64_t kMaxAnimationBytes = 268'435'456;

[[nodiscard]] AnimatedDecode decode_animated(std::span<const uint8_t> bytes);

// A frame's delay in seconds: 10 ms or less counts as 100 ms.
[[nodiscard]] double frame_delay_seconds(double milliseconds);

}  // namespace tarn
