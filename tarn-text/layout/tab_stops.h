#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tarn-text/style/text_style.h"

namespace tarn {

struct TabStop {
  uint64_t offset = 0;
  int32_t width = 0;  // columns, 1 to 4
  bool operator==(const TabStop&) const = default;
};

// The tabs of the whole text, or of its monospace spans, with the columns
// each spans to the next multiple of four.
std::vector<TabStop> tab_stops(std::string_view text, std::span<const TextSpan> spans,
                               bool whole_text);

}  // namespace tarn
