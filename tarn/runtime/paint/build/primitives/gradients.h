#pragma once

#include <optional>
#include <span>

#include "tarn-core/color.h"
#include "tarn-core/instance.h"
#include "tarn/el/records.h"
#include "tarn/runtime/paint/build/primitives/slots.h"
#include "tarn/runtime/paint/records/display_list.h"

namespace tarn {

// Record alphas at or below this are not drawn.
inline constexpr float kVisibleAlpha = 0.0005f;

// How an element's colours become record colours this frame.
struct PaintColors {
  float opacity = 1.0f;  // the effective opacity of the element's records
  bool srgb_encode = false;
};

// Appends a two-colour vertical gradient over the box. `under` is the
// premultiplied background the gradient carries beneath it, when the
// element draws no background record of its own.
void push_vertical_gradient(DisplayList& list, const PaintBox& box, const Color& top,
                            const Color& bottom, const std::optional<Vec4>& under,
                            const PaintColors& colors);

// Appends one segment record per pair of neighbouring stops; `scale`
// turns layout units into device pixels.
void push_stop_gradient(DisplayList& list, const PaintBox& box, const StopGradient& gradient,
                        std::span<const ColorStop> stops, float scale, const PaintColors& colors);

// The dashed border record of the box, coloured from `top` to `bottom`
// (`top` again without one); `width` in device pixels.
[[nodiscard]] Instance dashed_border_record(const PaintBox& box, float width,
                                            const DashPattern& dashes, const Color& top,
                                            const std::optional<Color>& bottom, float scale,
                                            const PaintColors& colors);

// A border width in layout units as device pixels: whole pixels, at least
// one, with 1/64 of slack below the next whole pixel; then the node's
// paint scale.
[[nodiscard]] float snap_border_width(float width, float device_scale, float paint_scale);

}  // namespace tarn
