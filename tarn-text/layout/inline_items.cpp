/*
 * Turns the items that carry an image or box payload into ranges for the line breaker, scaling
 * padding, height and offset from logical to device pixels. One forward pass checks each against
 * the text and the end of the last accepted item, so the items must come in text order.
 */
#include "tarn-text/layout/inline_items.h"

#include <cmath>
#include <cstdio>

#include <fmt/format.h>

namespace tarn {
namespace {

// NaN-safe: a product that is not a number gives the floor.
float at_least(float value, float floor) {
  return value >= floor ? value : floor;
}

// Converting a float outside the range of uint32_t is undefined, so a negative, infinite or NaN
// product gives 0 instead.
uint32_t device_pixels(float logical, float scale) {
  const float v = std::round(logical * scale);
  return v > 0 && v < 4294967040.0f ? static_cast<uint32_t>(v) : 0;
}

void drop(const InlineItem& item, std::string_view why) {
  fmt::print(stderr, "tarn: inline item {}..{} dropped: {}\n", item.start, item.end, why);
}

}  // namespace

InlineItemMetrics inline_item_metrics(float s) {
  const float height = std::round(0.95f * s);
  return {at_least(0.12f * s, 1.5f), at_least(0.36f * s, 3.0f), std::isfinite(height) ? height : 0,
          at_least(0.22f * s, 2.0f)};
}

std::vector<BoxedRange> map_inline_items(std::span<const InlineItem> items, std::string_view text,
                                         const InlineItemMetrics& metrics, float scale) {
  std::vector<BoxedRange> ranges;
  uint64_t taken_to = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const InlineItem& item = items[i];
    if (!item.image && !item.box) continue;
    if (item.start >= item.end) {
      drop(item, "its range is empty");
      continue;
    }
    if (item.end > text.size()) {
      drop(item, "it runs past the text");
      continue;
    }
    if (item.start < taken_to) {
      drop(item, "it overlaps an earlier item");
      continue;
    }
    // Moves only for an accepted item, so a dropped one blocks nothing: of 0..4, 2..6 and 4..8 the
    // second goes and the third stays.
    taken_to = item.end;
    BoxedRange range;
    range.start = item.start;
    range.end = item.end;
    // Indexes `items`, not `ranges`, so the two can still be matched when items are skipped.
    range.key = i;
    range.start_padding = device_pixels(metrics.box_height, scale);
    range.collapse = true;
    range.box_height = metrics.box_height * scale;
    range.box_offset = metrics.box_offset * scale;
    ranges.push_back(range);
  }
  return ranges;
}

}  // namespace tarn
