#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn-core/shape.h"
#include "tarn/runtime/paint/records/turn.h"

namespace tarn {

// `local` nested in `parent`: the local rect, pivot and angle, the parent's
// map applied after the local one, and the local clip carried through the
// parent's map (a local clip unbounded on every side stays so) and cut by
// the parent's clip.
[[nodiscard]] Turn intersect_clip(const Turn& local, const Turn& parent);

// The point `p` through the turn's map.
[[nodiscard]] Point turn_point(const Turn& turn, Point p);

// The bounds (left, top, right, bottom) of `edges` mapped through the
// turn; NaN corner coordinates are skipped.
[[nodiscard]] Vec4 rotated_rect_bounds(const Turn& turn, const Vec4& edges);

// The element's turn: the parent's (index 0 for none) when the element does
// not rotate, else a new record, composed with the parent's, appended to
// `turns`.
[[nodiscard]] EffectiveTurn push_turn(std::vector<Turn>& turns, std::uint32_t parent,
                                      std::optional<float> angle, const Vec4& rect, Point pivot,
                                      const Vec4& clip);

}  // namespace tarn
