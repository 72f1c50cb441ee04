#pragma once

#include "tarn/runtime/input/input_cx.h"
#include "tarn/runtime/input/menus_cx.h"

namespace tarn {

class Runtime;

// The records input routing works on, lent from the runtime for one
// delivery.
[[nodiscard]] InputCx input_records(Runtime& rt);
[[nodiscard]] MenuCx menu_records(Runtime& rt);
[[nodiscard]] DialogCx dialog_records(Runtime& rt);

}  // namespace tarn
