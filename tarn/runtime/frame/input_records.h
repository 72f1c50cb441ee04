#pragma once

#include <vector>

#include "tarn/runtime/input/autoscroll_cx.h"
#include "tarn/runtime/input/buttons_cx.h"
#include "tarn/runtime/input/dispatch_cx.h"
#include "tarn/runtime/input/focus_change.h"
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
[[nodiscard]] DispatchEntryCx dispatch_entry_records(Runtime& rt);
[[nodiscard]] PointerRouteCx pointer_route_records(Runtime& rt);
[[nodiscard]] FocusCx focus_records(Runtime& rt);
// A focus move no application hears of, among `nodes` (the commit's,
// before it installs them).
[[nodiscard]] FocusMoveCx focus_move_records(Runtime& rt, const std::vector<RetainedNode>& nodes);
// A focus move no application hears of, in the tree as it is.
[[nodiscard]] FocusMoveCx focus_move_records(Runtime& rt);
[[nodiscard]] KeyEntryCx key_entry_records(Runtime& rt);
[[nodiscard]] ButtonsCx buttons_records(Runtime& rt);
[[nodiscard]] MenuCx menu_records(Runtime& rt);
[[nodiscard]] DialogCx dialog_records(Runtime& rt);
[[nodiscard]] WheelCx wheel_records(Runtime& rt);
[[nodiscard]] EdgeScrollCx edge_scroll_records(Runtime& rt);
[[nodiscard]] AutoscrollCx autoscroll_records(Runtime& rt);

}  // namespace tarn
