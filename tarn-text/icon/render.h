#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn-text/icon/records.h"

namespace tarn::icon {

// The size × size coverage mask of one icon at `pixel_scale` pixels per
// view box edge, read tag by tag from its markup. Malformed parts draw less
// and never fail.
std::vector<uint8_t> render_icon_mask(const IconSource& icon, uint32_t size, float pixel_scale,
                                      float offset_x, float offset_y);

// The values that are present, in order, from `cursor` on.
std::vector<uint32_t> present_values(std::span<const std::optional<uint32_t>> values,
                                     size_t cursor);

}  // namespace tarn::icon
