#pragma once

// Inline items (embedded pictures and boxes) laid out as the ranges the
// line breaker brackets with two inline boxes.

#include <span>
#include <string_view>
#include <vector>

#include "tarn-text/style/text_style.h"

namespace tarn {

// The sizes an embedded item takes from the text's font size s, in logical
// pixels; a maximum whose product is not a number gives its floor.
struct InlineItemMetrics {
  float padding = 0;      // max(0.12 s, 1.5)
  float box_padding = 0;  // max(0.36 s, 3.0)
  float box_height = 0;   // 0.95 s, rounded
  float box_offset = 0;   // max(0.22 s, 2.0)
};
[[nodiscard]] InlineItemMetrics inline_item_metrics(float font_size);

// One range per embedded item, in text order, over the item's bytes of its
// placeholder in the text; the item's own text takes no space and the
// opening box, one line box square, stands for it. Items without a payload
// (a link's colour run) are no embedded objects and take no box. An item
// whose range is empty, runs past the text or overlaps an earlier one is
// dropped with a diagnostic.
[[nodiscard]] std::vector<BoxedRange> map_inline_items(std::span<const InlineItem> items,
                                                       std::string_view text,
                                                       const InlineItemMetrics& metrics,
                                                       float scale);

}  // namespace tarn
