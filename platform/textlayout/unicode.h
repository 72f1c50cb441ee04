#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/utf8.h"

namespace textlayout {

// Decodes the UTF-8 character at `offset` and moves `offset` past it; an
// ill-formed sequence reads as one U+FFFD (base::decode_utf8).
inline char32_t next_code_point(std::string_view text, uint32_t& offset) {
  if (auto byte = static_cast<unsigned char>(text[offset]); byte < 0x80) {
    ++offset;
    return byte;
  }
  base::Utf8Char c = base::decode_utf8(text, offset);
  offset += c.length;
  return c.code_point;
}

// Whether the byte at `offset` starts a character (or is the end).
inline bool is_char_boundary(std::string_view text, uint32_t offset) {
  return base::is_utf8_boundary(text, offset);
}

// Characters that end a line whatever the wrap width (UAX #14 BK, CR, LF, NL).
inline bool is_hard_break(char32_t c) {
  return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 ||
         c == 0x2029;
}

// Combining marks (general categories Mn, Me, Mc): they join the character
// before them, and shaping's lookups pass over them.
bool is_mark(char32_t c);

// Whether an extended grapheme cluster is shown as emoji (UTS #51): never
// with U+FE0E; always with U+FE0F, a keycap, regional indicators, a skin
// tone modifier, tag characters or a zero width joiner after a pictograph;
// otherwise when its first character has Emoji_Presentation.
bool is_emoji_presentation(std::span<const char32_t> grapheme);

}  // namespace textlayout
