#pragma once

#include <cstdint>

namespace tarn {

struct El;

// A scroll container keyed "scroll" around `content`, between `min_lines`
// (at least 1) and `max_lines` lines of the content's text high.
El scroll_box_lines(El content, std::uint32_t min_lines, std::uint32_t max_lines);

}  // namespace tarn
