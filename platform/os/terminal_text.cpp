#include "platform/os/terminal_text.h"

#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "base/utf8.h"

namespace os {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t sequence_length(std::string_view text) {
  auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = lead < 0xc0 ? 0 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : lead < 0xf8 ? 4 : 0;
  if (length == 0 || length > text.size()) return 0;
  return base::is_valid_utf8(text.substr(0, length)) ? length : 0;
}

bool is_bidi_control(char32_t c) {
  return c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// What a backslash and an ASCII control become: written out as free text,
// or in JSON's own escapes.
enum class EscapeForm : std::uint8_t { FreeText, Json };

std::optional<std::string> ascii_escape(unsigned char c, EscapeForm form) {
  if (c == '\\')
    return form == EscapeForm::FreeText ? std::optional<std::string>("\\\\") : std::nullopt;
  if (c >= 0x20 && c < 0x7f) return std::nullopt;
  if (c == '\n') return "\\n";
  if (c == '\r') return "\\r";
  if (c == '\t') return "\\t";
  if (form == EscapeForm::FreeText) return fmt::format("\\x{:02x}", c);
  if (c == '\b') return "\\b";
  if (c == '\f') return "\\f";
  return fmt::format("\\u{:04x}", c);
}

// The escape of the character at the start of `text`, or nothing when it is
// printed as it is; `length` is set to the bytes it takes.
std::optional<std::string> escape_of(std::string_view text, EscapeForm form, std::size_t& length) {
  auto c = static_cast<unsigned char>(text[0]);
  length = 1;
  if (c < 0x80) return ascii_escape(c, form);
  length = sequence_length(text);
  if (length == 0) {
    length = 1;
    return fmt::format("\\x{:02x}", c);
  }
  auto second = static_cast<unsigned char>(text[1]);
  if (c == 0xc2 && second < 0xa0) return fmt::format("\\u{:04x}", second);
  if (char32_t code = base::decode_utf8(text, 0).code_point; is_bidi_control(code)) {
    return fmt::format("\\u{:04x}", static_cast<std::uint32_t>(code));
  }
  return std::nullopt;
}

std::string escape(std::string_view text, EscapeForm form) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 1;
    if (auto escape = escape_of(text.substr(at), form, length)) {
      out += *escape;
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

}  // namespace

std::string escape_controls(std::string_view text) {
  return escape(text, EscapeForm::FreeText);
}

std::string escape_json_controls(std::string_view text) {
  return escape(text, EscapeForm::Json);
}

}  // namespace os
