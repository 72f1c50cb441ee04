/*
 * Keeps the fatal exit of the inline `scene_frame` out of line.
 */
#include "tarn/runtime/tree/scene_frame.h"

#include "base/fatal.h"

namespace tarn {

void scene_frame_parent_out_of_range() {
  base::fatal("scene_frame: a parent out of range");
}

}  // namespace tarn
