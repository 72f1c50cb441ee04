#pragma once

#include "tarn/runtime/input/autoscroll_cx.h"
#include "tarn/runtime/input/dispatch_cx.h"
#include "tarn/runtime/input/focus_cx.h"
#include "tarn/runtime/input/key_cx.h"
#include "tarn/runtime/input/menus_cx.h"
#include "tarn/runtime/input/pointer_route_cx.h"
#include "tarn/runtime/input/selection_stage_cx.h"
#include "tarn/runtime/input/wheel_cx.h"

namespace tarn {

class Runtime;

// The records each input stage works on, lent from the runtime for one
// delivery.
[[nodiscard]] DispatchCx dispatch_records(Runtime& rt);
[[nodiscard]] PointerRouteCx pointer_route_records(Runtime& rt);
[[nodiscard]] HoverTestCx hover_test_records(Runtime& rt);
[[nodiscard]] FocusCx focus_records(Runtime& rt);
[[nodiscard]] KeyCx key_records(Runtime& rt);
[[nodiscard]] MenuCx menu_records(Runtime& rt);
[[nodiscard]] DialogCx dialog_records(Runtime& rt);
[[nodiscard]] WheelCx wheel_records(Runtime& rt);
[[nodiscard]] EdgeScrollCx edge_scroll_records(Runtime& rt);
[[nodiscard]] AutoscrollCx autoscroll_records(Runtime& rt);

}  // namespace tarn
