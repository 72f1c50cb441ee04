#pragma once

// The small readers and writers of HTML text that pasting and copying rich
// text share. Each is a pure function of its arguments and never fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "tarn-edit/marks.h"

namespace tarn {

// The character at `offset`, ASCII read without a call: pasted HTML is
// mostly ASCII and its readers go through it a character at a time.
[[nodiscard]] inline base::Utf8Char html_char_at(std::string_view text, std::size_t offset) {
  const auto lead = static_cast<std::uint8_t>(text[offset]);
  if (lead < 0x80) return {lead, 1, true};
  return base::decode_utf8(text, offset);
}

[[nodiscard]] constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The Unicode White_Space property; ASCII answered inline.
[[nodiscard]] bool is_non_ascii_white_space(char32_t c);
[[nodiscard]] inline bool is_unicode_white_space(char32_t c) {
  if (c < 0x80) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  return is_non_ascii_white_space(c);
}
// `text` without Unicode white space at either end.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

// The text with its character references replaced: numeric ones and a few
// named ones, each ended by ";" within 33 bytes of its "&", names in their
// exact case. One pass: a decoded "&" starts nothing.
[[nodiscard]] std::string decode_char_refs(std::string_view text);

// The decoded value of the first attribute named `name` (ASCII case
// ignored) in a tag's attribute text, the part after the tag name.
[[nodiscard]] std::optional<std::string> attribute_value(std::string_view attributes,
                                                         std::string_view name);

// Whether an href may become a link: relative, or of a scheme a player can
// follow safely (http, https, mailto, tel). Whitespace and controls hidden
// inside the scheme do not get a script through.
[[nodiscard]] bool link_target_allowed(std::string_view target);

// The styles a style attribute switches on and off: font-weight,
// font-style and text-decoration, nothing else of CSS.
void read_inline_style(std::string_view css, std::vector<StyleKind>& on,
                       std::vector<StyleKind>& off);

// Appends `text` with "&", "<", ">" and the quotation mark escaped.
void escape_html_text(std::string_view text, std::string& out);

}  // namespace tarn
