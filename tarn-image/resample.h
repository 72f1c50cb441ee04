#pragma once

// Resizing pictures with a three-lobe Lanczos filter: window icons are cut
// from one large image to every size a window system asks for.

#include <cstdint>

#include "tarn-core/image.h"

namespace tarn {

// `source` resampled to `width` × `height` (both at least 1; an empty
// source gives a clear picture). When shrinking, the filter widens by the
// scale, so every source pixel counts and fine lines do not alias away.
// Colour is filtered premultiplied, so clear pixels lend no colour to the
// edges beside them; the result keeps the source's alpha form.
RgbaImage resample_lanczos3(const RgbaImage& source, uint32_t width, uint32_t height);

}  // namespace tarn
