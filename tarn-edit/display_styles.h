#pragma once

// What a rich field draws of its buffer's styles, over its display text.

#include <cstdint>
#include <optional>
#include <vector>

#include "tarn-core/color.h"
#include "tarn-edit/edit_buffer.h"

namespace tarn {

// The colours of a rich text field.
struct FieldTheme {
  std::optional<Color> code_text;
  Color code_background;
  Color link;
};

// Offsets are display-text bytes. Strikes take the text's colour.
struct DisplayStyles {
  std::vector<TextSpan> spans;
  std::vector<ByteSpan> strikes;
  std::vector<LinkSpan> links;
  std::vector<BlockStyle> line_kinds;  // one per display line
};

// Appends what one style draws over [start, end); nothing when empty.
void push_style(std::uint64_t start, std::uint64_t end, const StyleMark& style,
                const FieldTheme& theme, float base_weight, DisplayStyles& out);

}  // namespace tarn
