#include "platform/textlayout/unicode.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace textlayout {

char32_t next_code_point(std::string_view text, uint32_t& offset) {
  auto byte = [&](uint32_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t b0 = byte(offset);
  auto continuation = [&](uint32_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
  if (b0 < 0x80) {
    offset += 1;
    return b0;
  }
  if (b0 >= 0xC2 && b0 < 0xE0 && continuation(offset + 1)) {
    char32_t c = ((b0 & 0x1F) << 6) | (byte(offset + 1) & 0x3F);
    offset += 2;
    return c;
  }
  if (b0 >= 0xE0 && b0 < 0xF0 && continuation(offset + 1) && continuation(offset + 2)) {
    char32_t c = ((b0 & 0x0F) << 12) | ((byte(offset + 1) & 0x3F) << 6) | (byte(offset + 2) & 0x3F);
    if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
      offset += 3;
      return c;
    }
  } else if (b0 >= 0xF0 && b0 < 0xF5 && continuation(offset + 1) && continuation(offset + 2) &&
             continuation(offset + 3)) {
    char32_t c = ((b0 & 0x07) << 18) | ((byte(offset + 1) & 0x3F) << 12) |
                 ((byte(offset + 2) & 0x3F) << 6) | (byte(offset + 3) & 0x3F);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      offset += 4;
      return c;
    }
  }
  offset += 1;
  return 0xFFFD;
}

bool is_emoji_presentation(std::span<const char32_t> grapheme) {
  if (grapheme.empty()) return false;
  if (std::find(grapheme.begin(), grapheme.end(), char32_t{0xFE0E}) != grapheme.end()) return false;
  auto pictographic = [](char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC);
  };
  for (size_t i = 0; i < grapheme.size(); ++i) {
    char32_t c = grapheme[i];
    if (c == 0x20E3 || c == 0xFE0F || (c >= 0x1F1E6 && c <= 0x1F1FF) ||
        (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F))
      return true;
    if (c == 0x200D && i > 0 && pictographic(grapheme[i - 1])) return true;
  }
  return u_hasBinaryProperty(static_cast<UChar32>(grapheme.front()), UCHAR_EMOJI_PRESENTATION);
}

}  // namespace textlayout
