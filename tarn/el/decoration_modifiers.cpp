/*
 * Each modifier stores one decoration in the visual record, which visual_mut creates or unshares
 * first, so other elements holding the same record keep their look.
 */
#include <utility>

#include "tarn/el/el.h"

namespace tarn {

El&& El::stop_gradient(StopGradient geometry, std::vector<ColorStop> stops) && {
  visual_mut().stop_gradient = base::Rc<StopGradientFill>::make(
      StopGradientFill{.geometry = geometry, .stops = std::move(stops)});
  return std::move(*this);
}

El&& El::dashed_border(DashPattern dashes) && {
  visual_mut().dashes = dashes;
  return std::move(*this);
}

El&& El::effect(Effect e) && {
  visual_mut().effect = e;
  return std::move(*this);
}

}  // namespace tarn
