#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

// The step of the iterator over a text's characters that the element
// builder collects into a list: the character of `text` at byte `at` as a
// text of its own (1 to 4 bytes; a malformed byte stands alone), moving
// `at` past it; none at the end.
[[nodiscard]] std::optional<std::string> char_strings_next(std::string_view text, size_t& at);

}  // namespace tarn
