#pragma once

// A drag handler's wish to be called again while its press is held, as a
// scroll bar's track pages on until the button comes up.

#include <optional>
#include <vector>

namespace tarn {

struct DueDragRepeat;
struct HeldDragCx;
struct PointerInput;

// The repeats the frame's drag handlers asked for: the last one whose
// element still holds the press comes due after its delay, and that time
// joins the runtime's wake times; the others are dropped.
void drag_repeat_timer(PointerInput& pointer, double clock, std::vector<double>& deadlines);

// A repeat that came due by the runtime `clock` is delivered to its
// element as a frame drag; a press that ended before drops it. True when
// one was queued.
bool run_due_drag_repeat(const HeldDragCx& held, std::optional<DueDragRepeat>& due, double clock);

}  // namespace tarn
