#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace base {

// The byte offset where each extended grapheme cluster (UAX #29) of the
// text starts, ascending from 0; none for an empty text. Should ICU fail,
// every character counts as its own cluster.
[[nodiscard]] std::vector<uint32_t> grapheme_starts(std::string_view text);

}  // namespace base
