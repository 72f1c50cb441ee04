#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tarn-core/color.h"
#include "tarn-core/instance.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-text/style/text_style.h"
#include "tarn/runtime/paint/build/primitives/gradients.h"
#include "tarn/runtime/paint/content/placement.h"
#include "tarn/runtime/paint/records/display_list.h"

namespace tarn {

// The selection of a field as byte offsets of its text, in order, each
// clamped to the text and moved back to the start of its character.
struct FieldSelection {
  uint64_t start = 0;
  uint64_t end = 0;

  [[nodiscard]] bool collapsed() const { return start == end; }
  friend bool operator==(const FieldSelection&, const FieldSelection&) = default;
};

[[nodiscard]] FieldSelection field_selection(const EditBuffer& buffer);

// The clauses of the buffer's composition, in offsets from its start in
// the displayed text: the whole composition as one clause when the input
// method gave none, none without a composition.
[[nodiscard]] std::vector<CompositionClause> composition_clauses(const EditBuffer& buffer);

// What the field overlays draw this frame; `hidden` while a text flight
// still shows the field's old text.
struct FieldOverlays {
  bool placeholder = false;
  bool selection = false;  // a non-empty selection is highlighted
  bool underlines = false;
  bool caret = false;
  bool spelling = false;
};

[[nodiscard]] FieldOverlays field_overlays(const EditBuffer& buffer, bool has_placeholder,
                                           bool hidden, bool caret_on, bool spell_check);

// Where the overlays of a field's text land and how they are cut: the
// text's units placed at x, y + v × scale, the device scale, the node's
// clip.
struct OverlayFrame {
  TextPlacement text;
  float device_scale = 1.0f;
  Vec4 clip = kUnboundedClip;
  UVec4 fade;
};

// A clause's box on one line, in the text's units.
struct ClauseBox {
  float left = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;  // the line's bottom
  bool target = false;
};

// Appends the underline of each composition clause box in the content
// colour: two device pixels thick under the target clause, one elsewhere,
// inset at both ends unless the box is narrow.
void push_composition_underlines(DisplayList& list, std::span<const ClauseBox> boxes,
                                 const OverlayFrame& at, const Color& color,
                                 const PaintColors& colors);

// The misspelled ranges to mark: in an active field, not the word the
// caret is in (its end counts), which the user may still be typing.
[[nodiscard]] std::vector<ByteSpan> marked_misspellings(std::span<const ByteSpan> misspelled,
                                                        const EditBuffer& buffer);

// A misspelled range's box on one line, in the text's units.
struct MarkBox {
  float left = 0.0f;
  float right = 0.0f;
  float baseline = 0.0f;
};

// Appends the red zigzag under each box, a record per pixel column.
void push_spelling_marks(DisplayList& list, std::span<const MarkBox> boxes, const OverlayFrame& at,
                         const PaintColors& colors);

// Appends the caret at `rect` (x, y, width, height) in the caret colour.
void push_caret(DisplayList& list, const Vec4& rect, const Color& color, const PaintColors& colors,
                const Vec4& clip, const UVec4& fade);

}  // namespace tarn
