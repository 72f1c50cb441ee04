#pragma once

// The history-shaped frame the renderer benchmarks draw: the visible part
// of the history list at 1200 x 800 (header, rows of boxes, shadows,
// portraits, stats and glyph quads of their texts), with colours
// sRGB-encoded as a window's frame has them.

#include <cstdint>
#include <vector>

#include "tarn-core/instance.h"

namespace bench {

inline constexpr std::uint32_t kWidth = 1200;
inline constexpr std::uint32_t kHeight = 800;
inline constexpr std::uint32_t kGlyphW = 7;
inline constexpr std::uint32_t kGlyphH = 12;
inline constexpr std::uint32_t kGlyphSlots = 40;
extern const tarn::Vec4 kClear;

tarn::Instance record(float kind, tarn::Vec4 rect, tarn::Vec4 fill, float radius = 0);
// One 2048 x 2048 atlas page with glyph-like masks side by side, 8 texels
// apart.
std::vector<std::uint8_t> glyph_page();
// The records of the frame with the list scrolled by `scroll` pixels, the
// fourth row's button hovered when `hover` is set.
std::vector<tarn::Instance> history_frame(float scroll, bool hover);

}  // namespace bench
