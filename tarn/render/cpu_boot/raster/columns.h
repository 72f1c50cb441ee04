#pragma once

// Which pixel columns a horizontal reach covers: every shape, glyph and
// occlusion walk of the tile rasteriser turns its edges into columns the
// same way, so that neighbouring records meet without gaps or overlaps.

#include <cstdint>
#include <utility>

namespace tarn {

// The columns of the pixels whose centres lie in [lo, hi], clamped to
// [first, end); (end, end) when lo > hi.
[[nodiscard]] std::pair<uint32_t, uint32_t> pixel_centres_between(float lo, float hi,
                                                                  uint32_t first, uint32_t end);

// The same columns, each checked to lie in [lo, hi] as a clip's row
// compares them, so that the clip lets all of them through whole.
[[nodiscard]] std::pair<uint32_t, uint32_t> clip_open_columns(float lo, float hi, uint32_t first,
                                                              uint32_t end);

}  // namespace tarn
