#pragma once

// How traces name a drag's steps and its end.

#include <string_view>

#include "tarn/runtime/interaction/input_event.h"
#include "tarn/states/handlers.h"

namespace tarn {

// Down, Move or Up.
[[nodiscard]] std::string_view drag_phase_name(DragRecord::Phase phase);
// Copied, Moved, Linked or Cancelled.
[[nodiscard]] std::string_view drag_outcome_name(input::DragOutcome outcome);

}  // namespace tarn
