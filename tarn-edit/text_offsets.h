#pragma once

// Byte-offset helpers every part of the buffer shares.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "base/utf8.h"

namespace tarn {

// Line feeds in the text: a buffer's paragraph count less one. Every
// edit counts them over the whole text, so they are counted 16 bytes at a
// time.
[[nodiscard]] std::uint64_t line_feeds(std::string_view text);

// The paragraph an offset lies in: the line feeds before it.
[[nodiscard]] inline std::uint64_t paragraph_of(std::string_view text, std::uint64_t offset) {
  return line_feeds(text.substr(0, std::min<std::uint64_t>(offset, text.size())));
}

// An outside offset made valid: clamped to the length, then moved back to
// the start of its character.
[[nodiscard]] inline std::uint64_t floor_boundary(std::string_view text, std::uint64_t offset) {
  if (offset >= text.size()) return text.size();
  while (offset > 0 && !base::is_utf8_boundary(text, offset))
    --offset;
  return offset;
}

// Where the line holding `p` starts: after the last line feed before it.
[[nodiscard]] inline std::uint64_t line_start_before(std::string_view text, std::uint64_t p) {
  const std::size_t lf = p == 0 ? std::string_view::npos : text.rfind('\n', p - 1);
  return lf == std::string_view::npos ? 0 : lf + 1;
}

// Where the line holding `p` ends: at the next line feed, else the end.
[[nodiscard]] inline std::uint64_t line_end_after(std::string_view text, std::uint64_t p) {
  const std::size_t lf = text.find('\n', p);
  return lf == std::string_view::npos ? text.size() : lf;
}

// Unicode scalar values in the text: the bytes that do not continue one.
[[nodiscard]] inline std::uint64_t character_count(std::string_view text) {
  return static_cast<std::uint64_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace tarn
