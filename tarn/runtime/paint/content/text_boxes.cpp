/*
 * Builds the boxes and underlines of active links and turns a text's decoration rectangles into
 * display instances. push_link_boxes adds to a list that may already hold the text's own
 * decorations, recolouring a matching one instead of covering it. push_text_boxes emits in list
 * order, so sort_text_boxes has to run before it for the layering to hold. A radius of 0 marks a
 * line and a larger one a box, and both the matching and the sorting rely on that.
 */
#include "tarn/runtime/paint/content/text_boxes.h"

#include <algorithm>
#include <cmath>

#include "tarn-motion/reveal_phase.h"
#include "tarn/runtime/paint/content/links.h"

namespace tarn {

namespace {

// In device pixels; it absorbs the differences that padding and rounding leave between a link's
// edges and those of a decoration already in the list.
constexpr float kSameEdge = 1.5f;

SpanColor span_color(const Color& c) {
  return {c.r, c.g, c.b, c.a};
}
Color color_of(const SpanColor& c) {
  return {c.r, c.g, c.b, c.a};
}

bool near(float a, float b) {
  return std::fabs(a - b) <= kSameEdge;
}

// Filled boxes come first, outlined ones next and square-cornered lines last, so an underline is
// not hidden by a box.
int box_order(const DecorationRect& b) {
  if (b.radius == 0.0f) return 2;
  return b.outline != 0 ? 1 : 0;
}

// What the link leaves unset keeps its old value, so a link with only a border leaves the box's
// fill as it was.
void recolor(DecorationRect& box, const LinkPaint& link, float device_scale) {
  if (link.background) box.fill = span_color(*link.background);
  if (link.border) {
    box.outline = 1;
    box.outline_color = span_color(*link.border);
    box.outline_width = link.border_width * device_scale;
  }
}

void push_link_box(const RangeBox& r, const LinkPaint& link, float d, std::array<float, 2> origin,
                   std::vector<DecorationRect>& boxes) {
  const float pad = link.box_padding * d;
  DecorationRect box;
  box.x = origin[0] + static_cast<float>(r.x0) - pad;
  box.width = static_cast<float>(r.x1 - r.x0) + 2.0f * pad;
  // Both edges are rounded and the height is their difference, which keeps top and bottom on whole
  // pixels. With d = 2, an origin of 5.3 and a range from 10 to 30, the top is 13, the bottom 37
  // and the height 24.
  box.y = std::round(static_cast<float>(r.y0) + origin[1] - d);
  box.height = std::round(static_cast<float>(r.y1) + origin[1] + d) - box.y;
  box.radius = 4.0f * d;
  // The last byte is inclusive, hence the minus one; the test keeps an end of 0 from wrapping
  // round.
  box.last_byte = link.end > 0 ? link.end - 1 : 0;
  bool recolored = false;
  // There is no early exit, so every matching box is recoloured, and a new one is added only when
  // none matched.
  for (DecorationRect& b : boxes) {
    if (b.radius > 0.0f && near(b.x, box.x) && near(b.width, box.width)) {
      recolor(b, link, d);
      recolored = true;
    }
  }
  if (recolored) return;
  recolor(box, link, d);
  boxes.push_back(box);
}

void push_link_underline(const SelectionRect& r, const LinkPaint& link, float d,
                         std::array<float, 2> origin, std::vector<DecorationRect>& boxes) {
  DecorationRect line;
  line.x = std::round(std::round(static_cast<float>(r.x0)) + origin[0]);
  line.width = std::round(static_cast<float>(r.x1) + origin[0]) - line.x;
  line.y = std::round(r.baseline + origin[1] + 2.0f * d);
  // At least one device pixel, so the line does not thin out at device scales below 1.
  line.height = std::max(d, 1.0f);
  line.fill = span_color(*link.underline);
  for (DecorationRect& b : boxes) {
    if (b.radius == 0.0f && near(b.x, line.x) && near(b.width, line.width) && near(b.y, line.y)) {
      b.fill = line.fill;
      return;
    }
  }
  boxes.push_back(line);
}

}  // namespace

void push_link_boxes(TextRef text, std::span<const LinkPaint> links, float device_scale,
                     std::array<float, 2> origin, std::vector<DecorationRect>& boxes) {
  for (const LinkPaint& link : links) {
    // Links wholly inside an elided cut arrive with an empty range and are dropped here.
    if (link.start >= link.end) continue;
    if (link.background || link.border) {
      for (const RangeBox& r : paragraphs_range_boxes(text, link.start, link.end))
        push_link_box(r, link, device_scale, origin, boxes);
    }
    if (link.underline) {
      for (const SelectionRect& r : paragraphs_selection_rects(text, link.start, link.end))
        push_link_underline(r, link, device_scale, origin, boxes);
    }
  }
}

void sort_text_boxes(std::vector<DecorationRect>& boxes) {
  // The sort is stable, so boxes of the same class keep the order in which they were added.
  std::stable_sort(
      boxes.begin(), boxes.end(),
      [](const DecorationRect& a, const DecorationRect& b) { return box_order(a) < box_order(b); });
}

void push_text_boxes(std::vector<Instance>& out, std::span<const DecorationRect> boxes,
                     const TextBoxPaint& paint) {
  const UVec4 fade = pack_clip_fade(paint.fade, paint.clip);
  for (const DecorationRect& b : boxes) {
    const bool ring = b.outline != 0;
    // Only outlined boxes follow the reveal, by the factor at their last byte; the others keep a
    // factor of 1 and appear at the paint's opacity.
    const float f = ring && paint.reveal != nullptr
                        ? reveal_factor(*paint.reveal, b.last_byte, paint.now)
                        : 1.0f;
    Instance r;
    r.rect = {b.x + paint.shift[0], b.y + paint.shift[1], b.width, b.height};
    r.radii = {b.radius, b.radius, b.radius, b.radius};
    r.fill = srgb_encode_color(color_of(b.fill), paint.opacity * f, paint.encode);
    if (ring) {
      r.border = srgb_encode_color(color_of(b.outline_color), paint.opacity * f, paint.encode);
      // The outline's opacity is passed here as well as in the two colours; a box without an
      // outline passes 1 and carries its opacity in the fill alone.
      r.params = {b.outline_width, static_cast<float>(InstanceKind::Box), 0, paint.opacity * f};
    } else {
      r.params = {0, static_cast<float>(InstanceKind::Box), 0, 1};
    }
    r.clip = paint.clip;
    r.fade = fade;
    out.push_back(r);
  }
}

}  // namespace tarn
