#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarn/runtime/interaction/input_event.h"

namespace tarn {

// A drag end that arrived from outside the frame; one without a key ends
// delivery.
struct ExternalDragEnd {
  std::optional<std::string> key;
  input::DragOutcome outcome = input::DragOutcome::Cancelled;
};

// Merges the waiting drag ends into the frame's events: ends that close an
// open drag go before the next drag start, the rest after the events.
// open_drags counts drag starts not yet matched by an end.
[[nodiscard]] std::vector<QueuedInput> merge_drag_ends(std::vector<QueuedInput> events,
                                                       const std::vector<ExternalDragEnd>& ends,
                                                       std::uint32_t& open_drags);

}  // namespace tarn
