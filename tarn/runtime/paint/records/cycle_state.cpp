/*
 * Clears what one paint cycle gathered and stamps the next with its commit; `paint_counter` counts
 * up across resets instead of restarting.
 */
#include "tarn/runtime/paint/records/cycle_state.h"

#include <utility>

namespace tarn {

void PaintCycleState::reset(uint64_t commit) {
  ++paint_counter;
  commit_stamp = commit;
  cycles.clear();
  icons.clear();
  slides.reset();
  node.reset();
  node_first_instance = 0;
  refusal.reset();
  other_motion = false;
}

void PaintCycleState::push_cycle(CycleRecord record) {
  cycles.push_back(std::move(record));
}

}  // namespace tarn
