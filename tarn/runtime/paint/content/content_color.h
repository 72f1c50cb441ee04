#pragma once

#include <cstdint>
#include <optional>

#include "tarn-core/color.h"

namespace tarn {

class Scene;
struct ContentPaintCx;

// The motion channel of a node's content (foreground) colour.
inline constexpr std::uint16_t kContentColorChannel = 66;

// The node's content colour, straight: the base colour moved towards the
// alternate by the hover mix, then towards the tint by its amount; a live
// track of the content channel replaces the base colour.
[[nodiscard]] Color content_color(const Scene& scene, std::uint64_t node_id, const Color& base,
                                  const std::optional<Color>& alternate, const ContentPaintCx& cx);

}  // namespace tarn
