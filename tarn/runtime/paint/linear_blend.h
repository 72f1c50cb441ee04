#pragma once

#include "tarn-core/color.h"

namespace tarn {

// The alpha that makes a linear blend of c over g come closest to the blend
// in sRGB-encoded space, weighted by luminance; c is returned unchanged when
// it is opaque, fully transparent or the fit is degenerate.
[[nodiscard]] Color alpha_for_linear_blend(const Color& c, const Color& g);

}  // namespace tarn
