#pragma once

#include <array>
#include <optional>

#include "tarn-core/color.h"
#include "tarn-core/instance.h"
#include "tarn-text/paragraphs/queries.h"
#include "tarn/runtime/paint/content/edit_overlay.h"
#include "tarn/runtime/paint/content/glyph_colors.h"
#include "tarn/runtime/paint/content/placement.h"
#include "tarn/runtime/paint/content/selection.h"

namespace tarn {

struct PaintCx;
struct ContentPaintCx;
struct EditBuffer;
struct EditField;
struct RetainedNode;

// The edit field a text node shows, when it is one.
[[nodiscard]] const EditField* edit_field_of(const RetainedNode& node);

// Whether a text flight still shows the field's old text, so that its
// placeholder, selection, underlines and caret wait.
[[nodiscard]] bool flight_hides_field(const PaintCx& px, const RetainedNode& node);

// One edit field's text block as its overlays draw it.
struct FieldPaint {
  const PaintCx& px;
  const RetainedNode& node;
  const EditField& field;
  const ContentPaintCx& cx;
  TextRef text;              // the field's laid-out text
  TextPlacement place;       // the text's origin, after the field's scroll
  float left = 0.0f;         // the node's left edge inside its padding
  float right_limit = 0.0f;  // the node's right edge inside its padding
  float raster_scale = 1.0f;
  std::array<float, 2> shift{};  // the sub-pixel shift of a moving node
  Color content_color;
  SelectionColors selection_colors;
  FieldOverlays shows;

  [[nodiscard]] const EditBuffer& buffer() const;
};

// How far a single-line field's text moves left to keep its caret in view
// (device pixels, the walk's settled shift), and the clip its glyphs are
// culled by once its text is wider than the field.
struct FieldScroll {
  float offset = 0.0f;
  std::optional<Vec4> glyph_clip;
};
[[nodiscard]] FieldScroll field_scroll(const RetainedNode& node, const EditBuffer& buffer,
                                       const ContentPaintCx& cx, float left, float right_limit);

// The hint an empty field shows, shaped and drawn afresh each frame in the
// field's placeholder colour.
void paint_placeholder(const FieldPaint& f, std::uint64_t& draw_items);

// Highlights a non-empty selection; the glyphs inside take the
// selected-text colour the field's colours give, when they give one.
[[nodiscard]] std::optional<SelectedText> paint_field_selection(const FieldPaint& f);

// Underlines each clause of an input method's composition.
void paint_composition(const FieldPaint& f);

// The caret, after the glyphs.
// The red zigzag under each misspelled word of a spell-checked field, but
// the word the caret is in.
void paint_spelling(const FieldPaint& f);
void paint_field_caret(const FieldPaint& f);

}  // namespace tarn
