#pragma once

// The caret of the focused text field in window points, and the frame's
// record of where it last stood.

#include <cstdint>
#include <optional>

#include "tarn/runtime/field/caret.h"

namespace tarn {

class FieldScrollMemory;
class ScrollTable;
struct MotionState;
struct RetainedTree;
struct WindowMetrics;

// What finding the caret reads: the tree, its containers' offsets, the
// window's metrics, the sideways shifts of single-line fields and the
// growth lists whose rows are drawn at their shown heights.
struct CaretCx {
  const RetainedTree& tree;
  const ScrollTable& states;
  const WindowMetrics& metrics;
  const FieldScrollMemory& field_scroll;
  const MotionState& motion;
};

// The caret of the field at `index` where it is drawn (x, y, width,
// height in window points), with the rows of growth lists it lies in
// while rows above them still grow or shrink; none when the field shows
// no caret.
[[nodiscard]] std::optional<CaretBox> caret_rect(const CaretCx& cx, std::uint32_t index);

// Finds the first field in tree order that shows a caret and stores where
// it is; true when that changed (another field, another place, or none).
bool track_caret(const CaretCx& cx, CaretRecord& record);

}  // namespace tarn
