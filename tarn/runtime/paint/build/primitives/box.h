#pragma once

#include <optional>

#include "tarn-core/instance.h"
#include "tarn/runtime/paint/build/primitives/slots.h"
#include "tarn/runtime/paint/records/display_list.h"

namespace tarn {

// An element's background and border as record colours (premultiplied,
// opacity folded in).
struct BoxPaint {
  Vec4 fill;
  Vec4 border;
  float width = 0.0f;  // device pixels, snapped
  // Per-side widths top, right, bottom, left; all zero for a uniform border.
  Vec4 side_widths;
  std::optional<Vec4> bottom;  // a border running from `border` at the top to this
  float opacity = 1.0f;
};

// Appends the element's box: one record for its background and border, a
// ring split around its empty inside for a bare uniform border, nothing
// when neither shows.
void push_box(DisplayList& list, const PaintBox& box, const BoxPaint& paint);

// The background alone of a box whose inset shadows go between it and its
// border. Under an opaque uniform border on a rounded box it is pulled in
// by half the border width, so no sliver of it shows outside the ring's
// curve.
void push_box_fill(DisplayList& list, const PaintBox& box, const BoxPaint& paint);

// The border of such a box, after its inset shadows: the ring alone,
// split around its empty inside unless it has per-side widths or a bottom
// colour.
void push_box_border(DisplayList& list, const PaintBox& box, const BoxPaint& paint);

}  // namespace tarn
