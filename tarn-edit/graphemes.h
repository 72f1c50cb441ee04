#pragma once

// Extended grapheme cluster boundaries (UAX #29) for caret steps and
// deletion, and what Backspace removes.

#include <cstdint>
#include <string_view>

namespace tarn {

// The first boundary after `p`; `p` itself at the end of the text.
[[nodiscard]] std::uint64_t next_grapheme_boundary(std::string_view text, std::uint64_t p);
// The last boundary before `p`; 0 at 0.
[[nodiscard]] std::uint64_t prev_grapheme_boundary(std::string_view text, std::uint64_t p);
// Where the text Backspace deletes before the caret `c` starts: a whole
// emoji sequence, keycap, flag or CR LF, otherwise one code point.
[[nodiscard]] std::uint64_t backspace_start(std::string_view text, std::uint64_t c);
[[nodiscard]] bool is_extended_pictographic(char32_t c);

}  // namespace tarn
