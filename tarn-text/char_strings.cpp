/*
 * Cuts a text into one-character strings; a caller walks the text by passing the same `at` until
 * it gets none.
 */
#include "tarn-text/char_strings.h"

#include <cstdint>

#include "platform/textlayout/unicode.h"

namespace tarn {

std::optional<std::string> char_strings_next(std::string_view text, size_t& at) {
  if (at >= text.size()) return std::nullopt;
  auto offset = static_cast<uint32_t>(at);
  textlayout::next_code_point(text, offset);
  std::string character(text.substr(at, offset - at));
  at = offset;
  return character;
}

}  // namespace tarn
