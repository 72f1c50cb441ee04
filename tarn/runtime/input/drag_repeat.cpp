#include "tarn/runtime/input/drag_repeat.h"

#include <chrono>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "tarn/runtime/input/pointer.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/paint/frame_inputs.h"

namespace tarn {

void drag_repeat_timer(PointerInput& pointer, double clock, std::vector<double>& deadlines) {
  const PressRecord* held = std::get_if<PressRecord>(&pointer.state.press);
  for (DragRepeat& repeat : std::exchange(pointer.drag_repeats, {})) {
    if (held == nullptr || held->path != repeat.path) continue;
    const double due = clock + std::chrono::duration<double>(repeat.delay).count();
    pointer.drag_repeat_due = DueDragRepeat{std::move(repeat.path), due};
  }
  if (pointer.drag_repeat_due) insert_wake_deadline(deadlines, pointer.drag_repeat_due->due);
}

bool run_due_drag_repeat(const HeldDragCx& held, std::optional<DueDragRepeat>& due, double clock) {
  if (!due || !(clock >= due->due)) return false;
  const DueDragRepeat taken = *std::exchange(due, std::nullopt);
  return repeat_pointer_drag(held, taken.path);
}

}  // namespace tarn
