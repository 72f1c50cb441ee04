#pragma once

// The adjustments flattening makes to an element before its node and layout
// node are written. Each works on private copies: side records are copied
// on write, and only when a value actually changes.

#include <cstdint>
#include <optional>

#include "base/rc.h"
#include "tarn-core/color.h"

namespace tarn {

struct Decor;
struct ElVisual;
struct PackedStyle;
struct TextSpec;

namespace commit {

// The direction flattening hands the text: the node's own when it or an
// ancestor set one, else none.
enum class HandedDirection : std::uint8_t { LeftToRight = 0, RightToLeft = 1, None = 2 };

struct PreparedText {
  std::uint64_t layout_key = 0;  // 0 for a secure text
  bool secure = false;
};

// Brings the text's direction in line with the one handed in, masks a
// secure text, prepares the runs and computes the layout key. An edit
// field's text is already its buffer's display text (a bullet per character
// on a single line), so it is not masked again. `before`, the text the
// record taken over showed, lends its key to a plain text with the same
// key inputs: a steady tree hashes no text again.
PreparedText prepare_text(base::Rc<TextSpec>& text, HandedDirection direction, float scale,
                          bool edit_field, const TextSpec* before = nullptr);

// The frame's tint replaces the text colour and the icon tint, unless the
// element chose them.
void apply_tint(base::OptRc<TextSpec>& text, base::OptRc<ElVisual>& visual, Color tint);

// A border width as whole device pixels, at least one: 0 and values that
// are not finite stay.
[[nodiscard]] float snap_border_width(float width, float scale);

// With the visual record's snap byte set, writes the snapped border widths
// into the style (unless all four are 0 and no full style is boxed).
void snap_borders(PackedStyle& style, const base::OptRc<Decor>& decor,
                  const base::OptRc<ElVisual>& visual, float scale);

}  // namespace commit
}  // namespace tarn
