#pragma once

#include <vector>

#include "tarn/runtime/interaction/input_event.h"

namespace tarn {

// Whether a queued event counts as user input for latency: kinds the runtime
// also queues on its own count only when they arrived from the window.
[[nodiscard]] bool counts_as_user_input(const InputEvent& event, bool arrived);

// Appends the event with the thread's arrival instant.
void queue_input_event(std::vector<QueuedInput>& queue, InputEvent event);

// Moves the events in front of everything queued, keeping their order, and
// leaves the list empty.
void prepend_input_events(std::vector<QueuedInput>& queue, std::vector<QueuedInput>& events);

}  // namespace tarn
