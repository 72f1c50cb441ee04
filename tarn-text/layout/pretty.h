#pragma once

#include <string_view>
#include <vector>

#include "platform/textlayout/layout.h"
#include "tarn-text/style/text_style.h"

namespace tarn {

// Width overrides that rebalance the last (up to) four lines of every
// paragraph whose last line is one short word, keeping the line count.
std::vector<LineWidth> pretty_line_widths(const textlayout::Layout& layout, std::string_view text,
                                          float font_size, float scale, float wrap_width);

}  // namespace tarn
