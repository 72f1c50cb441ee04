#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "base/rc.h"
#include "tarn-core/instance.h"
#include "tarn-text/layout/text_layout.h"
#include "tarn-text/paragraphs/queries.h"
#include "tarn-text/paragraphs/records.h"

namespace tarn {

struct RetainedNode;

// The caret bar's width, logical pixels; a field scrolls to keep it whole.
inline constexpr float kCaretWidth = 1.5f;

// The caret of a field being edited in its text's layout, device pixels
// from the text's start. Placed once (`CaretPlacement`) and handed to the
// field's sideways shift, bar and input method box.
struct LaidCaret {
  CaretRect at;           // at the buffer's affinity, the bar's width wide
  float scroll_x = 0.0f;  // downstream: the x a single-line field keeps in view
};

// The caret of a field being edited as every stage of a frame that meets
// the field asks for it (the commit's caret tracking, the caret kept in
// view, paint's shift and bar): placed once, and again only when the
// field's layout, its displayed caret offset or affinity, or the scale
// changed, which are all a placement reads.
class CaretPlacement {
 public:
  // The caret of the field `node` in a window of `scale` device pixels a
  // logical one: at its place in the displayed text (a secure field's
  // bullets, an input method's composition). None when the field is not
  // being edited or its text is not laid out.
  [[nodiscard]] std::optional<LaidCaret> place(const RetainedNode& node, float scale);

 private:
  // The layout placed in. The weak reference keeps its record allocated,
  // so no later layout can take its address while the placement is kept.
  const void* layout_ = nullptr;
  std::variant<std::monostate, base::Weak<textlayout::Layout>, base::Weak<ParagraphList>> pin_;
  std::uint64_t offset_ = 0;
  bool upstream_ = false;
  float scale_ = 0.0f;
  LaidCaret caret_;
};

// Where a field being edited shows its caret: the bar content paint draws
// (device pixels) and the rectangle an input method places its windows by
// (logical units, a line high: the clause it converts, else a narrow
// stroke at the caret).
struct FieldCaretRect {
  Vec4 draw;  // x, y, width, height
  Vec4 input_area;
};

// The caret `caret` of the field `node` shows inside `edges` (device
// pixels), drawn at `zoom` (the element's own scale) in a window of `scale`
// device pixels a logical one: on the line as the text's alignment places it, moved left by a
// single-line field's `shift` (device pixels at the zoom, from `settle_field_shift`); the bar
// covers the middle 0.8 of its line.
// Unzoomed, the bar sits on whole pixels of the box (`snap`: counted from
// the box's own fractional start) and is 1.5 pixels rounded wide. None
// without a caret.
[[nodiscard]] std::optional<FieldCaretRect> field_caret_rect(const RetainedNode& node,
                                                             const std::optional<LaidCaret>& caret,
                                                             const Vec4& edges, float zoom,
                                                             float scale, bool snap, float shift);

}  // namespace tarn
