#pragma once

#include <optional>

#include "tarn-core/instance.h"

namespace tarn {

struct RetainedNode;

// The caret bar's width, logical pixels; a field scrolls to keep it whole.
inline constexpr float kCaretWidth = 1.5f;

// Where a field being edited shows its caret: the bar content paint draws
// (device pixels) and the rectangle an input method places its windows by
// (logical units, a line high: the clause it converts, else a narrow
// stroke at the caret).
struct FieldCaretRect {
  Vec4 draw;  // x, y, width, height
  Vec4 input_area;
};

// The caret of the field `node` shows inside `edges` (device pixels),
// drawn at `zoom` (the element's own scale) in a window of `scale` device
// pixels a logical one: at the caret's place in the displayed text (a
// secure field's bullets, an input method's composition), on the line as
// the text's alignment places it, moved left by a single-line field's
// `shift` (device pixels at the zoom, from `settle_field_shift`); the bar
// covers the middle 0.8 of its line.
// Unzoomed, the bar sits on whole pixels of the box (`snap`: counted from
// the box's own fractional start) and is 1.5 pixels rounded wide. None
// when the field is not being edited or its text is not laid out.
[[nodiscard]] std::optional<FieldCaretRect> field_caret_rect(const RetainedNode& node,
                                                             const Vec4& edges, float zoom,
                                                             float scale, bool snap, float shift);

}  // namespace tarn
