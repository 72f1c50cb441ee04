#pragma once

// Pictures and icons inside a text: each inline span's item drawn into the
// box the line breaker kept for it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn-core/image_atlas.h"
#include "tarn-core/instance.h"
#include "tarn-text/layout/text_layout.h"
#include "tarn/el/records.h"
#include "tarn/runtime/paint/records/display_list.h"

namespace tarn {

// Where a text's layout lands: laid out at the device scale from (x, y),
// drawn `scale` times as large about that point and moved by `shift`.
struct InlineItemPlace {
  float x = 0.0f, y = 0.0f;
  float scale = 1.0f;
  std::array<float, 2> shift{};
};

// One laid-out piece of the text: the single layout, or a paragraph whose
// bytes start at `first_byte` and whose top lies `top` below the text's.
struct InlineItemText {
  const TextLayout& layout;
  std::uint32_t first_byte = 0;
  float top = 0.0f;
};

// An inline span with an item, and the box it is drawn into: device
// pixels (x, y, width, height), the node's scale included.
struct PlacedInlineItem {
  const InlineSpan* span = nullptr;
  Vec4 box;
  float node_scale = 1.0f;
};

// The box the layout kept for the span starting at `start`, device pixels
// (x, y, width, height) from the layout's origin; none when no line holds it.
[[nodiscard]] std::optional<Vec4> inline_box_at(const textlayout::Layout& layout,
                                                std::uint32_t start);

// The spans of `spans` with a picture or an icon that `text` lays out, in
// span order, placed.
[[nodiscard]] std::vector<PlacedInlineItem> placed_inline_items(std::span<const InlineSpan> spans,
                                                                const InlineItemText& text,
                                                                const InlineItemPlace& place);

struct InlineImageStyle {
  float device_scale = 1.0f;
  float opacity = 1.0f;
  Vec4 clip = kUnboundedClip;
  UVec4 fade;
};

// Appends the record of an item's picture once it is decoded and placed in
// the atlas: fitted into its box, widened by the picture's frame, with its
// corners rounded.
void push_inline_image(DisplayList& list, ImageAtlas& atlas, const PlacedInlineItem& item,
                       const InlineImageStyle& style);

}  // namespace tarn
