#include "tarn/runtime/interaction/input_queue.h"

#include <iterator>

#include "tarn/runtime/interaction/arrival.h"

namespace tarn {
namespace {

// The kind byte of an input-state event sits in the low byte of its word; 3
// is the composition state the runtime refreshes itself.
constexpr std::uint64_t kInputStateKindMask = 0xff;
constexpr std::uint64_t kRuntimeInputState = 3;

bool queued_by_runtime_too(const InputEvent& event) {
  const std::size_t kind = event.index();
  if (kind == 1)
    return (std::get<input::KeyboardState>(event).packed & kInputStateKindMask) ==
           kRuntimeInputState;
  return kind == 0 || (kind >= 8 && kind <= 15) || kind == 32 || kind == 34;
}

}  // namespace

bool counts_as_user_input(const InputEvent& event, bool arrived) {
  return arrived || !queued_by_runtime_too(event);
}

void queue_input_event(std::vector<QueuedInput>& queue, InputEvent event) {
  const std::optional<Instant> arrival = current_arrival();
  const bool user_input = counts_as_user_input(event, arrival.has_value());
  queue.push_back(QueuedInput{std::move(event), arrival, user_input});
}

void prepend_input_events(std::vector<QueuedInput>& queue, std::vector<QueuedInput>& events) {
  queue.insert(queue.begin(), std::make_move_iterator(events.begin()),
               std::make_move_iterator(events.end()));
  events.clear();
}

}  // namespace tarn
