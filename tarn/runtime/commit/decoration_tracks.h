#pragma once

// The motion of an element's decoration colours across commits: each
// starts from the colour the element had and springs to the new one.

#include <cstdint>
#include <optional>

#include "tarn-core/color.h"
#include "tarn-motion/ids.h"

namespace tarn {

class Scene;
struct ElVisual;

// The gradient's two colours, top and bottom.
inline constexpr PropId kGradientFirstColor = 75;
inline constexpr PropId kGradientSecondColor = 76;

// Springs (owner, prop) from `old` to `now`. A colour without a track
// starts one only when it has an old value to start from and may animate;
// otherwise paint draws the new colour as it is.
void animate_paint_color(Scene& scene, NodeId owner, PropId prop, std::optional<Color> old,
                         Color now, float duration, float bounce, bool instant);

// The decoration colours of an element whose looks may animate, against
// its previous visual record (absent for a new element).
void sync_paint_tracks(Scene& scene, NodeId owner, const ElVisual& now, const ElVisual* before,
                       float duration, float bounce, bool instant);

}  // namespace tarn
