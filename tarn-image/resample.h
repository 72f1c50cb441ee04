#pragma once

// Resizing pictures: window icons are cut from one large image with a
// three-lobe Lanczos filter; cursors take a triangle filter, or the nearest
// pixel when their picture is pixel art.

#include <cstdint>

#include "tarn-core/image.h"

namespace tarn {

// `source` resampled to `width` × `height` (both at least 1; an empty
// source gives a clear picture). When shrinking, the filter widens by the
// scale, so every source pixel counts and fine lines do not alias away.
// Colour is filtered premultiplied, so clear pixels lend no colour to the
// edges beside them; the result keeps the source's alpha form.
RgbaImage resample_lanczos3(const RgbaImage& source, uint32_t width, uint32_t height);
// As resample_lanczos3 with a triangle (linear) filter, which never rings.
RgbaImage resample_triangle(const RgbaImage& source, uint32_t width, uint32_t height);
// Each target pixel copies the source pixel under its centre.
RgbaImage resample_nearest(const RgbaImage& source, uint32_t width, uint32_t height);

}  // namespace tarn
