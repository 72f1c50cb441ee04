/*
 * Finds where user-perceived characters begin, as byte offsets into UTF-8 text, by running ICU's
 * character iterator over a UTF-16 copy and mapping its boundaries back.
 */
#include "tarn-text/segmenter/graphemes.h"

#include <unicode/ubrk.h>

#include <string>

#include "platform/textlayout/unicode.h"

namespace tarn {

std::vector<uint32_t> grapheme_starts(std::string_view text) {
  // ICU counts in UTF-16 units; remember the byte offset of each unit.
  std::u16string utf16;
  std::vector<uint32_t> byte_of_unit;
  std::vector<uint32_t> chars;
  for (uint32_t offset = 0; offset < text.size();) {
    uint32_t start = offset;
    char32_t c = textlayout::next_code_point(text, offset);
    chars.push_back(start);
    if (c >= 0x10000) {
      utf16.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      utf16.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      // Both surrogates map to the character's first byte, keeping one entry per unit: U+1F600
      // becomes D83D DE00.
      byte_of_unit.insert(byte_of_unit.end(), 2, start);
    } else {
      utf16.push_back(static_cast<char16_t>(c));
      byte_of_unit.push_back(start);
    }
  }
  if (utf16.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(utf16.data()),
                                 static_cast<int32_t>(utf16.size()), &status);
  // Without an iterator, each code point counts as its own grapheme.
  if (U_FAILURE(status)) return chars;
  std::vector<uint32_t> starts;
  for (int32_t unit = ubrk_first(it); unit != UBRK_DONE; unit = ubrk_next(it)) {
    // ICU also reports the end of the text, which has no entry in byte_of_unit.
    if (static_cast<size_t>(unit) < utf16.size()) starts.push_back(byte_of_unit[unit]);
  }
  ubrk_close(it);
  return starts;
}

}  // namespace tarn
