/*
 * Counts runs of field edits in an EditBurst, with counters that stay at their maximum instead of
 * wrapping to zero.
 */
#include "tarn/runtime/input/edit_burst.h"

#include <limits>

namespace tarn {

namespace {

std::uint32_t saturating_step(std::uint32_t value) {
  return value == std::numeric_limits<std::uint32_t>::max() ? value : value + 1;
}

}  // namespace

void edit_burst_note(EditBurst& burst, bool changed, bool keep,
                     const std::optional<std::string>& focused_path) {
  if (changed) {
    if (burst.state == BurstState::Counted) {
      if (!keep) burst.count = saturating_step(burst.count);
      return;
    }
    // Coming from None or Kept, a keep edit leaves the old count alone, while any other restarts
    // it at 1.
    burst.state = BurstState::Kept;
    if (!keep) {
      burst.count = 1;
      burst.state = BurstState::Counted;
    }
    return;
  }
  if (keep) return;
  burst.state = BurstState::None;
  burst.sequence = burst.path_set ? saturating_step(burst.sequence) : 1;
  burst.last_path = focused_path;
  burst.path_set = true;
}

void edit_burst_step_back(EditBurst& burst) {
  if (burst.count > 0) --burst.count;
  if (burst.count == 0) burst.state = BurstState::Kept;
}

void edit_burst_apply(EditBurst& burst, bool changed, bool keep,
                      const std::optional<std::string>& focused_path) {
  // Read before the note overwrites the state. With count 2, an edit that changes nothing leaves
  // None and count 1; with count 1 it leaves Kept and count 0.
  const bool running = burst.state != BurstState::None;
  edit_burst_note(burst, changed, keep, focused_path);
  if (running && burst.state == BurstState::None) edit_burst_step_back(burst);
}

}  // namespace tarn
