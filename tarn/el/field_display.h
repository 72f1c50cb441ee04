#pragma once

#include <array>
#include <vector>

#include "tarn-core/color.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn/el/records.h"

namespace tarn {

// Link spans as inline spans drawn in the two link colours.
std::vector<InlineSpan> link_inline_spans(const std::vector<LinkSpan>& spans,
                                          const std::array<Color, 2>& colors);

}  // namespace tarn
