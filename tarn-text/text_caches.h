#pragma once

// The shaping entry points of the text context's callers and the upkeep of
// its caches (declared with `TextContext`); the records they take.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarn-text/layout/direction.h"
#include "tarn-text/style/text_style.h"

namespace tarn {

// What the commit keeps per text node to shape it again.
struct TextDescription {
  std::optional<uint64_t> text_key;
  TextStyle style;
  std::string text;
  std::vector<TextSpan> spans;
  std::vector<BlockStyle> blocks;
  std::vector<InlineItem> inline_items;
  // With an explicit source `direction` 1 is right-to-left; from the first
  // strong character, `direction` 1 makes a text without one right-to-left.
  DirectionSource direction_mode = DirectionSource::Unspecified;
  uint8_t direction = 0;
  bool no_wrap = false;
  bool allow_pretty = false;
  bool uncached = false;
};

// What paint's shaping packs into one word: bit 0 no-wrap, bits 8 to 15
// the direction, bits 16 to 23 the alignment.
[[nodiscard]] constexpr uint32_t paint_shape_flags(bool no_wrap, TextDirection direction,
                                                   uint8_t alignment) {
  return uint32_t{no_wrap} | uint32_t{static_cast<uint8_t>(direction)} << 8 |
         uint32_t{alignment} << 16;
}

// The cost of a cached entry for a text: min(64 × bytes + 2048, u32 max).
[[nodiscard]] uint32_t text_cache_cost(std::string_view text);

}  // namespace tarn
