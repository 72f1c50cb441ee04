#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn-core/color.h"
#include "tarn-core/instance.h"
#include "tarn-text/style/text_style.h"
#include "tarn/el/byte_range.h"
#include "tarn/el/records.h"
#include "tarn/runtime/paint/records/link_states.h"

namespace tarn {

struct PaintCx;

// Which of the node's links the pointer, the press and the focus are on,
// as the frame found them before the paint.
[[nodiscard]] HoveredLinks hovered_link(const PaintCx& px, std::uint32_t node);

// How one link of a node is drawn this frame: only links that are
// hovered, pressed or focused get one. Lengths are logical pixels; the
// range is in displayed bytes.
struct LinkPaint {
  std::optional<Color> text_color;
  std::optional<Color> background;
  std::optional<Color> border;
  float border_width = 0.0f;
  std::optional<Color> underline;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  // The background padding of the first style run over the link that
  // draws a background; 2 when none does.
  float box_padding = 2.0f;
  bool has_decorations = false;  // the text has background or underline runs
};

// A byte offset of the source text as the displayed text (with its
// middle elided) has it; `end` tells which way an offset inside the cut
// goes: a start lands after the ellipsis, an end before it.
[[nodiscard]] std::uint32_t elided_offset(std::uint32_t offset, const std::optional<ByteRange>& cut,
                                          bool end);

// The link records of a text: the pressed style over the hover style over
// the focus style; a focused link whose style sets no colour is
// underlined in the colour of the style run at its start, else the text's.
[[nodiscard]] std::vector<LinkPaint> link_paint_records(std::span<const TextLink> links,
                                                        const HoveredLinks& state,
                                                        std::span<const TextSpan> runs,
                                                        const Color& text_color,
                                                        const std::optional<ByteRange>& cut);

}  // namespace tarn
