#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tarn {

// The built-in UAX #29 word breaks of a text without its start: ascending,
// ending with the text's length; none for an empty text.
[[nodiscard]] std::vector<uint64_t> nonzero_word_breaks(std::string_view text);

// Where words of an accessibility text run start: its inner word breaks, in
// one byte each, so breaks past byte 255 are not reported.
[[nodiscard]] std::vector<uint8_t> a11y_word_starts(std::string_view run);

}  // namespace tarn
