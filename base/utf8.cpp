/*
 * Validates and repairs UTF-8, converts it to and from UTF-16, and maps offsets between the two.
 * The readers of UTF-8 walk through decode_utf8, whose length is at least 1 inside the text, so
 * their loops end on broken input too. The append functions are the writing half and encode the
 * code point as given, without checking it.
 */
#include "base/utf8.h"

#include <cstdint>
#include <cstring>

namespace base {

namespace {

// Runs of ASCII, most of any text here, are passed eight bytes at a time.
bool eight_ascii_at(std::string_view text, std::size_t at) {
  // Callers keep `at` within the text, so the subtraction can't wrap. A tail shorter than eight
  // bytes goes through the decoder.
  if (text.size() - at < 8) return false;
  std::uint64_t word;
  std::memcpy(&word, text.data() + at, 8);
  // The mask picks the top bit of each byte, which is clear in ASCII alone; byte order doesn't
  // matter.
  return (word & 0x8080808080808080) == 0;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (eight_ascii_at(text, at)) {
      at += 8;
      continue;
    }
    Utf8Char c = decode_utf8(text, at);
    if (!c.valid) return false;
    at += c.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Valid bytes go over in runs, each run once it ends.
  std::size_t run = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (eight_ascii_at(text, at)) {
      // `run` stays where it is, so the skipped bytes are copied later with the rest of their run.
      at += 8;
      continue;
    }
    Utf8Char c = decode_utf8(text, at);
    if (!c.valid) {
      // For "a\xffz" this copies "a", adds U+FFFD and starts the next run at byte 2; the append
      // after the loop brings the "z".
      out.append(text.substr(run, at - run));
      append_utf8(out, kReplacementCharacter);
      run = at + c.length;
    }
    at += c.length;
  }
  out.append(text.substr(run));
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void append_utf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    // U+1F3AE less 0x10000 is 0xF3AE: its upper bits, 0x3C, give 0xD83C, and its low ten bits,
    // 0x3AE, give 0xDFAE.
    out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  // Enough for the whole result, as no character has more UTF-16 units than UTF-8 bytes.
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    Utf8Char c = decode_utf8(text, at);
    append_utf16(out, c.code_point);
    at += c.length;
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // The increment consumes the low surrogate, so the loop doesn't meet it again as a lone one.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacementCharacter;
    }
    append_utf8(out, c);
  }
  return out;
}

Utf16Text utf16_with_offsets(std::string_view text) {
  Utf16Text out;
  out.units.reserve(text.size());
  out.byte_of_unit.reserve(text.size() + 1);
  for (std::size_t at = 0; at < text.size();) {
    Utf8Char c = decode_utf8(text, at);
    append_utf16(out.units, c.code_point);
    // Fills one entry, or two for a surrogate pair, with the start of the character just added.
    out.byte_of_unit.resize(out.units.size(), static_cast<std::uint32_t>(at));
    at += c.length;
  }
  out.byte_of_unit.push_back(static_cast<std::uint32_t>(text.size()));
  return out;
}

std::size_t utf16_offset(std::string_view text, std::size_t byte) {
  std::size_t units = 0;
  for (std::size_t at = 0; at < text.size();) {
    Utf8Char c = decode_utf8(text, at);
    // Stops before a character that `byte` falls inside: in "aé", byte 2 lies in the character
    // spanning bytes 1 and 2, so the result is 1.
    if (at + c.length > byte) break;
    units += c.code_point >= 0x10000 ? 2 : 1;
    at += c.length;
  }
  return units;
}

std::size_t utf8_offset(std::string_view text, std::size_t unit) {
  std::size_t units = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    Utf8Char c = decode_utf8(text, at);
    units += c.code_point >= 0x10000 ? 2 : 1;
    // Tested before `at` moves, so a unit inside a surrogate pair yields the byte where the pair
    // starts.
    if (units > unit) break;
    at += c.length;
  }
  return at;
}

}  // namespace base
