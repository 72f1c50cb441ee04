#pragma once

#include "tarn-core/instance.h"
#include "tarn/runtime/paint/records/display_list.h"

namespace tarn {

// Appends a big shadow or ring either whole or as four band records (top,
// left, right, bottom) that together cover it all but its inside `inner`
// (left, top, right, bottom in the record's own coordinates), so the
// renderer spends nothing on the inside. `band` is how far the shader grows
// the quad. A band's uv is its window relative to the rect origin with the
// right edge negated, the shader's mark of a band.
void push_banded(DisplayList& list, const Instance& instance, const Vec4& inner, float band);

// push_banded for a rounded box: the inside is inset by the largest corner
// radius, the ring width and the edge softness, the band by the softness
// grow.
void push_rounded_banded(DisplayList& list, const Instance& instance);

// How far the largest of the corners (top-left, top-right, bottom-right,
// bottom-left) reaches along its edges, at least 0. A negative radius is a
// continuous corner, which reaches 1.5286648 times its magnitude.
[[nodiscard]] float largest_corner_reach(const Vec4& radii);

}  // namespace tarn
