/*
 * Resets slide records between passes, swapping the two anchor lists so both keep their storage.
 */
#include "tarn/runtime/paint/records/slide_state.h"

#include <utility>

namespace tarn {

void SlideState::reset() {
  slides.clear();
  open.reset();
  candidate.reset();
  candidate_node = 0;
  std::swap(previous_anchors, anchors);
  anchors.clear();
}

}  // namespace tarn
