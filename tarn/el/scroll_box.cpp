/*
 * Wraps content in a full-width box whose height bounds are multiples of the content's line
 * height, with overflow hidden across and scrolling down.
 */
#include "tarn/el/scroll_box.h"

#include <algorithm>

#include "platform/flexgrid/style.h"
#include "tarn/el/el.h"

namespace tarn {

namespace {

// The text's line height is a factor of its font size; without one a line
// is 1.25 times the size.
float line_height_of(const El& e) {
  if (!e.text) return 0.0f;
  const TextSpec& spec = **e.text;
  return spec.line_height > 0.0f ? spec.line_height * spec.style.size : spec.style.size * 1.25f;
}

void scroll_along_the_column(PackedStyle& style) {
  auto x = static_cast<std::uint8_t>(flexgrid::Overflow::Hidden);
  auto y = static_cast<std::uint8_t>(flexgrid::Overflow::Scroll);
  // The low four bits are kept; x replaces bits 4 and 5, y bits 6 and 7.
  style.flex_bits = static_cast<std::uint8_t>((style.flex_bits & 0x0Fu) | (x << 4) | (y << 6));
}

}  // namespace

El scroll_box_lines(El content, std::uint32_t min_lines, std::uint32_t max_lines) {
  // Read before content is moved away below. Size 13 at factor 1.5 gives 19.5, so four lines are
  // 78 points; without text both bounds are 0.
  float line = line_height_of(content);
  min_lines = std::max<std::uint32_t>(min_lines, 1);
  // A maximum below the minimum is raised to it.
  max_lines = std::max(max_lines, min_lines);
  El box = El{}.key("scroll")
               .width(Dimension::percent(1.0f))
               .flex_shrink(1.0f)
               .min_width(Dimension::points(0.0f))
               .min_height(Dimension::points(static_cast<float>(min_lines) * line))
               .max_height(Dimension::points(static_cast<float>(max_lines) * line));
  scroll_along_the_column(box.style);
  box.semantics_mut();
  return std::move(box).child(std::move(content));
}

}  // namespace tarn
