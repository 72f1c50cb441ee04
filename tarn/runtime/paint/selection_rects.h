#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tarn-core/instance.h"
#include "tarn-core/shape.h"
#include "tarn-text/paragraphs/queries.h"
#include "tarn-text/style/text_style.h"
#include "tarn/runtime/paint/display_list.h"

namespace tarn {

// Where a text's selection boxes go: the layout's origin in device pixels,
// its scale, the highlight colour as a record stores it and the clip.
struct SelectionPlacement {
  Point origin;
  float scale = 1.0f;
  Vec4 fill;
  Vec4 clip = kUnboundedClip;
  ClipFade fade;
};

// Appends one box per visual line part of the selected bytes [start, end)
// of `text`, edges on whole device pixels; line breaks (CR and LF) get
// none. `elision` is the byte range of `text` the layout shows as a
// three-byte marker. A range that is reversed or does not start and end on
// character boundaries appends nothing.
void push_selection_rects(DisplayList& list, TextRef layout, std::string_view text,
                          std::uint64_t start, std::uint64_t end, std::optional<ByteSpan> elision,
                          const SelectionPlacement& placement);

}  // namespace tarn
