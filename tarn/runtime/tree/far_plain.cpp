/*
 * Tells whether a node is free of the visual effects tested here, of the kOnTop flag and of a text
 * input target.
 */
#include "tarn/runtime/tree/far_plain.h"

namespace tarn {

bool far_plain_visual(const ElVisual& v) {
  return v.clip_content == 0 && !v.clip_radii && !v.soft_clip && !v.cutout &&
         v.opacity_group == 0 && v.cache_layer == 0 && v.z == 0 && v.stuck_shade == 0.0f &&
         v.backdrop_blur == 0.0f && v.shadows.empty() && !v.transition_pair &&
         !v.root_transition_pair && !v.shape && !v.grid && !v.image && !v.video;
}

std::uint8_t far_plain_of(const RetainedNode& node) {
  if (node.visual && !far_plain_visual(**node.visual)) return 0;
  if ((node.el_flags & El::kOnTop) != 0) return 0;
  // A node without extras passes; the bool turns into 1 or 0.
  return !node.extras || (*node.extras)->text_input_target == 0;
}

}  // namespace tarn
