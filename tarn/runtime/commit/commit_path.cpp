/*
 * Chooses a frame's commit path by elimination: fresh content or a failed reuse check forces Build
 * before either reusing path is considered.
 */
#include "tarn/runtime/commit/commit_path.h"

#include <algorithm>
#include <cmath>

namespace tarn::commit {

bool reuse_allowed(const ReuseConditions& c) {
  return c.mounted && c.urgency != 3 && c.urgency != 4 && !c.force_full_build &&
         c.scale == c.last_scale && c.node_count == c.last_node_count;
}

CommitPath choose_commit_path(const ReuseConditions& reuse, const CommitAsk& ask) {
  if (ask.fresh_content || !reuse_allowed(reuse)) return CommitPath::Build;
  if (ask.relayout_marked) return CommitPath::Relayout;
  if (ask.lists_alone) return CommitPath::Remount;
  return CommitPath::Build;
}

float clamp_commit_zoom(float zoom) {
  // std::clamp would let a NaN through and turn infinity into 10, so both are caught first.
  if (!std::isfinite(zoom)) return 1.0f;
  return std::clamp(zoom, 0.1f, 10.0f);
}

}  // namespace tarn::commit
