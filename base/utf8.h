#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One character read from UTF-8. An ill-formed sequence reads as U+FFFD
// covering its maximal ill-formed subpart (Unicode 15, section 3.9), so
// `length` is never 0 inside the text.
struct Utf8Char {
  char32_t code_point = 0;
  std::uint32_t length = 0;
  bool valid = false;
};

// The character starting at byte `offset` of `text` (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF). Inline: the text engine
// reads every character of every paragraph through it.
inline Utf8Char decode_utf8(std::string_view text, std::size_t offset) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::uint8_t lead = byte(offset);
  if (lead < 0x80) return {lead, 1, true};
  std::uint32_t length;
  std::uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kReplacementCharacter, 1, false};
  }
  char32_t c = lead & (0xFF >> (length + 1));
  for (std::uint32_t i = 1; i < length; ++i) {
    if (offset + i >= text.size()) return {kReplacementCharacter, i, false};
    std::uint8_t next = byte(offset + i);
    if (next < low || next > high) return {kReplacementCharacter, i, false};
    low = 0x80;
    high = 0xBF;
    c = (c << 6) | (next & 0x3F);
  }
  return {c, length, true};
}

bool is_valid_utf8(std::string_view text);

// `text` with every ill-formed sequence replaced by one U+FFFD.
std::string utf8_lossy(std::string_view text);

// Whether byte `offset` starts a character (or is the end of the text).
inline bool is_utf8_boundary(std::string_view text, std::size_t offset) {
  return offset >= text.size() || (static_cast<std::uint8_t>(text[offset]) & 0xC0) != 0x80;
}

void append_utf8(std::string& out, char32_t c);
void append_utf16(std::u16string& out, char32_t c);

// Conversions; ill-formed input converts as U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);

// A UTF-8 text as UTF-16 for ICU, with the byte offset at which the
// character of every unit starts (and the text's length after the last).
struct Utf16Text {
  std::u16string units;
  std::vector<std::uint32_t> byte_of_unit;
};
Utf16Text utf16_with_offsets(std::string_view text);

// Offsets between the two encodings of one text: the UTF-16 units before
// byte `byte`, and the byte at which unit `unit` starts. Offsets inside a
// character or past the end clamp to the character's start or the end.
std::size_t utf16_offset(std::string_view text, std::size_t byte);
std::size_t utf8_offset(std::string_view text, std::size_t unit);

}  // namespace base
