#include "tarn/runtime/interaction/input_queue.h"

#include <iterator>

#include "tarn/runtime/interaction/arrival.h"

namespace tarn {
namespace {

// Reports the runtime queues of its own as well as for the window system:
// a key reset, the window's focus, the layout and visibility reports, a
// finished composition and a clipboard answer.
bool queued_by_runtime_too(const InputEvent& event) {
  if (const auto* state = std::get_if<input::KeyboardState>(&event))
    return std::holds_alternative<KeysReset>(state->report);
  return holds_one_of<input::WindowFocus, input::SelectionChange, input::ScrollEndChange,
                      input::ScrollAwayChange, input::VisibleRange, input::LayoutTransform,
                      input::ScreenLayout, input::DrawnLayoutTransform, input::Visible,
                      input::FinishComposition, input::ClipboardRead>(event);
}

}  // namespace

bool counts_as_user_input(const InputEvent& event, bool arrived) {
  return arrived || !queued_by_runtime_too(event);
}

void queue_input_event(std::vector<QueuedInput>& queue, InputEvent event) {
  const std::optional<Instant> arrival = current_arrival();
  const bool user_input = counts_as_user_input(event, arrival.has_value());
  // Made in its place: an event is a variant of many records, and each
  // move of one dispatches on its kind.
  queue.emplace_back(std::move(event), arrival, user_input);
}

void prepend_input_events(std::vector<QueuedInput>& queue, std::vector<QueuedInput>& events) {
  queue.insert(queue.begin(), std::make_move_iterator(events.begin()),
               std::make_move_iterator(events.end()));
  events.clear();
}

}  // namespace tarn
