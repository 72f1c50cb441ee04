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
// forms, no surrogates, nothing above U+10FFFF).
Utf8Char decode_utf8(std::string_view text, std::size_t offset);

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
