#pragma once

// The pointer's side of text selection: which byte of a text lies under a
// window point, and the drag that moves an active selection's focus there.

#include <cstdint>
#include <optional>

#include "tarn-core/rect.h"
#include "tarn-core/shape.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

struct SelectionInputCx {
  HitCx hit;
  SelectionStore& store;
  SelectionTracking& tracking;
};

// What of the element shows: its drawn rectangle cut by the clip its
// parent hands it, in logical window units.
[[nodiscard]] Rect element_visible_rect(const HitCx& cx, std::uint32_t index);

// The byte offset of the node's text nearest the window point; none for a
// node without laid-out text.
[[nodiscard]] std::optional<std::uint64_t> text_offset_at_point(const HitCx& cx, std::uint32_t node,
                                                                Point p);

// Moves an active selection's focus to the window point by the gesture's
// unit; true when the selection changed.
bool drag_select_to_point(const SelectionInputCx& cx, Point p);

}  // namespace tarn
