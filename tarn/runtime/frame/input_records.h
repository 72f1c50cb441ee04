#pragma once

#include "tarn/runtime/input/input_cx.h"

namespace tarn {

class Runtime;

// The records input routing works on, lent from the runtime for one
// delivery.
[[nodiscard]] InputCx input_records(Runtime& rt);

}  // namespace tarn
