#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// The byte offset where each extended grapheme cluster (UAX #29) of the
// text starts, ascending from 0; none for an empty text. Should ICU fail,
// every character counts as its own cluster.
[[nodiscard]] std::vector<uint32_t> grapheme_starts(std::string_view text);

// `text` when it has at most `max_graphemes` extended grapheme clusters
// (`max_graphemes` at least 1); otherwise its first `max_graphemes` - 1
// clusters followed by "…", so that a text from outside fits the place that
// shows it. Only the start of a long text is segmented.
[[nodiscard]] std::string shorten_to_graphemes(std::string_view text, std::size_t max_graphemes);

}  // namespace base
