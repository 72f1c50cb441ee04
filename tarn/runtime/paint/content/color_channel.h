#pragma once

#include <cstdint>
#include <optional>

#include "tarn-core/color.h"

namespace tarn {

class Scene;

// A style colour of an element changed (channels 64 to 68). A plain
// channel retargets its track, or starts one from the previous colour; a
// perceptual channel (mixed in Oklab) only retargets a running track. An
// unchanged colour does nothing.
void animate_color_channel(Scene& scene, std::uint64_t owner, std::uint16_t channel,
                           const std::optional<Color>& previous, const Color& next, float duration,
                           float bounce, bool perceptual);

}  // namespace tarn
