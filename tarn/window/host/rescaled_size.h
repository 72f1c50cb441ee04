#pragma once

#include "platform/wsys/geometry.h"

namespace tarn {

// The client size a window of `inner` pixels drawn at `from` takes at the
// new scale `to`, keeping its logical size: each side to the nearest pixel,
// halves away from zero, within the 32-bit range. A scale that is not
// positive keeps the size.
[[nodiscard]] wsys::PhysicalSize rescaled_size(wsys::PhysicalSize inner, float from, double to);

}  // namespace tarn
