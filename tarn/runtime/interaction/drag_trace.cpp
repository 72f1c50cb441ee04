/*
 * Turns a drag's phase and outcome into fixed trace names by using the enum value as a table
 * index.
 */
#include "tarn/runtime/interaction/drag_trace.h"

#include <array>
#include <cstddef>

namespace tarn {
namespace {

constexpr std::array<std::string_view, 3> kDragPhases = {"Down", "Move", "Up"};
// The order follows DragOutcome's values, so 2 gives Linked; a value of 4 or more reads as
// Cancelled.
constexpr std::array<std::string_view, 4> kDragOutcomes = {"Copied", "Moved", "Linked",
                                                           "Cancelled"};

}  // namespace

std::string_view drag_phase_name(DragRecord::Phase phase) {
  return kDragPhases[static_cast<std::size_t>(phase) % kDragPhases.size()];
}

std::string_view drag_outcome_name(input::DragOutcome outcome) {
  const auto index = static_cast<std::size_t>(outcome);
  return index < kDragOutcomes.size() ? kDragOutcomes[index] : kDragOutcomes.back();
}

}  // namespace tarn
