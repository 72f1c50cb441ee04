#pragma once

#include <optional>

#include "tarn-core/instance.h"

namespace tarn {

class FieldScrollMemory;
struct RetainedNode;

// The caret bar's width, logical pixels; a field scrolls to keep it whole.
inline constexpr float kCaretWidth = 1.5f;

// Where a field being edited shows its caret: the bar content paint draws
// (device pixels) and the rectangle an input method places its windows by
// (logical units, the caret's whole line high).
struct FieldCaretRect {
  Vec4 draw;  // x, y, width, height
  Vec4 input_area;
};

// The caret of the field `node` shows inside `edges` (device pixels) at
// its accumulated `scale`: at the caret's place in the displayed text (a
// secure field's bullets, an input method's composition), moved with a
// single-line field's scroll; the bar is at least one pixel wide and
// covers the middle 0.8 of its line. None when the field is not being
// edited or its text is not laid out.
[[nodiscard]] std::optional<FieldCaretRect> field_caret_rect(const RetainedNode& node,
                                                             const Vec4& edges, float scale,
                                                             float device_scale,
                                                             FieldScrollMemory& scroll);

}  // namespace tarn
