#pragma once

namespace tarn {

struct PaintCx;

// The rows of virtual lists whose enter motion began since the last pass
// and that this pass drew where nobody can see them, outside the window or
// clipped away by their containers, start that motion over: it is not
// spent out of sight. Each row is looked at once.
void rearm_unseen_presence(const PaintCx& px);

}  // namespace tarn
