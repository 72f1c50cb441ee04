/*
 * Classifies characters through ICU's property tables: single characters as combining marks, and
 * whole grapheme clusters as emoji or text, with plain comparisons tried before most lookups.
 */
#include "platform/textlayout/unicode.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace textlayout {

bool is_mark(char32_t c) {
  const int8_t category = u_charType(static_cast<UChar32>(c));
  return category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK ||
         category == U_COMBINING_SPACING_MARK;
}

bool is_emoji_presentation(std::span<const char32_t> grapheme) {
  if (grapheme.empty()) return false;
  // Every character below tests true from U+2000 up (the first with
  // Emoji_Presentation is U+231A), so most text is answered here.
  if (std::all_of(grapheme.begin(), grapheme.end(), [](char32_t c) { return c < 0x2000; }))
    return false;
  // Comes before the loop so that U+FE0E wins even when the cluster also holds a skin tone or
  // U+FE0F.
  if (std::find(grapheme.begin(), grapheme.end(), char32_t{0xFE0E}) != grapheme.end()) return false;
  auto pictographic = [](char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC);
  };
  for (size_t i = 0; i < grapheme.size(); ++i) {
    char32_t c = grapheme[i];
    if (c == 0x20E3 || c == 0xFE0F || (c >= 0x1F1E6 && c <= 0x1F1FF) ||
        (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F))
      return true;
    // U+200D also joins letters in some scripts, so it counts only right after a pictograph; a
    // leading joiner has nothing before it.
    if (c == 0x200D && i > 0 && pictographic(grapheme[i - 1])) return true;
  }
  return u_hasBinaryProperty(static_cast<UChar32>(grapheme.front()), UCHAR_EMOJI_PRESENTATION);
}

}  // namespace textlayout
