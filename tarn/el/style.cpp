/*
 * Chained setters that pass their arguments to the element's style and hand the same element back
 * as an rvalue. The && qualifier limits them to temporaries or moved elements. No new element is
 * made along the chain, so the result has to be moved into an object before the temporary it began
 * with ends.
 */
#include "tarn/el/el.h"

namespace tarn {

El&& El::width(Dimension d) && {
  style.set_width(d);
  return std::move(*this);
}

El&& El::height(Dimension d) && {
  style.set_height(d);
  return std::move(*this);
}

El&& El::min_width(Dimension d) && {
  style.set_min_width(d);
  return std::move(*this);
}

El&& El::min_height(Dimension d) && {
  style.set_min_height(d);
  return std::move(*this);
}

El&& El::max_height(Dimension d) && {
  style.set_max_height(d);
  return std::move(*this);
}

El&& El::padding_left(float points) && {
  style.set_padding_left(points);
  return std::move(*this);
}

El&& El::padding_right(float points) && {
  style.set_padding_right(points);
  return std::move(*this);
}

El&& El::gap(float columns, float rows) && {
  style.set_gap(columns, rows);
  return std::move(*this);
}

El&& El::flex(float grow) && {
  style.set_flex(grow);
  return std::move(*this);
}

El&& El::flex_shrink(float shrink) && {
  style.set_flex_shrink(shrink);
  return std::move(*this);
}

El&& El::inset(Dimension left, Dimension right, Dimension top, Dimension bottom) && {
  style.set_inset(left, right, top, bottom);
  return std::move(*this);
}

El&& El::absolute_at(float x, float y) && {
  // The order is left, right, top, bottom: absolute_at(10, 20) pins left to 10 and top to 20 and
  // leaves the other two sides automatic.
  style.set_inset(Dimension::points(x), Dimension::automatic(), Dimension::points(y),
                  Dimension::automatic());
  return std::move(*this);
}

El&& El::relative() && {
  style.set_relative();
  return std::move(*this);
}

}  // namespace tarn
