#pragma once

#include <optional>

#include "base/rc.h"
#include "tarn-text/layout/direction.h"

namespace tarn {

struct El;
struct Decor;
struct ElVisual;

// The base direction of the element's text from its first strong character;
// None without a text or a strong character.
[[nodiscard]] StrongDirection text_base_direction(const El& element);

// Mirrors an element's visuals for a right-to-left node: per-corner radii
// and per-edge widths swap left and right. A side record is made private
// only when something changes.
// `corner_radius` is the element's: NaN when the radii in `decor` apply.
void mirror_for_rtl(float corner_radius, base::OptRc<Decor>& decor, base::OptRc<ElVisual>& visual);

}  // namespace tarn
