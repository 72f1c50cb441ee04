#pragma once

// Inline items are shaped inside directional isolates: the display text of a
// paragraph wraps each marked range in U+2068 FIRST STRONG ISOLATE and
// U+2069 POP DIRECTIONAL ISOLATE (UAX #9 rules X5c and X6a), three bytes
// each, and offsets map between the source text and the display text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tarn-text/paragraphs/records.h"

namespace tarn {

// One paragraph as the queries see it.
struct ParagraphView {
  const Marks* marks = nullptr;
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t index = 0;
  const textlayout::Layout* layout = nullptr;
  float top = 0;
  float height = 0;
  uint8_t direction = 0;
  bool laid_out = true;
  bool spans_sorted = false;
  bool single = false;  // a single layout: offsets pass unchanged
};

std::string wrap_isolates(std::string_view paragraph, const Marks& marks);

uint64_t display_offset(const ParagraphView& view, uint64_t source);
uint64_t source_offset(const ParagraphView& view, uint64_t display);
std::optional<std::pair<uint64_t, uint64_t>> display_range(const ParagraphView& view,
                                                           uint64_t start, uint64_t end);

}  // namespace tarn
