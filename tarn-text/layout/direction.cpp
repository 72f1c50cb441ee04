/*
 * Scans the text once by code point, tracking isolate depth, and returns at the first strong
 * character at depth 0.
 */
#include "tarn-text/layout/direction.h"

#include <unicode/uchar.h>

#include "platform/textlayout/unicode.h"

namespace tarn {

StrongDirection first_strong_direction(std::string_view text, bool whole_text) {
  uint32_t depth = 0;
  uint32_t offset = 0;
  while (offset < text.size()) {
    char32_t c = textlayout::next_code_point(text, offset);
    switch (u_charDirection(static_cast<UChar32>(c))) {
      case U_LEFT_TO_RIGHT:
        if (depth == 0) return StrongDirection::LeftToRight;
        break;
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC:
        if (depth == 0) return StrongDirection::RightToLeft;
        break;
      case U_LEFT_TO_RIGHT_ISOLATE:
      case U_RIGHT_TO_LEFT_ISOLATE:
      case U_FIRST_STRONG_ISOLATE:
        ++depth;
        break;
      case U_POP_DIRECTIONAL_ISOLATE:
        // An unmatched closing mark is ignored; without the check the unsigned depth would wrap
        // and hide strong characters after it.
        if (depth > 0) --depth;
        break;
      case U_BLOCK_SEPARATOR:
        if (whole_text) {
          // An isolate left open ends with its paragraph, so it cannot hide the next one's
          // letters.
          depth = 0;
        } else if (depth == 0) {
          return StrongDirection::None;
        }
        break;
      default:
        break;
    }
  }
  return StrongDirection::None;
}

}  // namespace tarn
