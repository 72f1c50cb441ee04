#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base {

// The backslash escape of a backslash, a line feed, a carriage return or a
// tab, the escapes C, debug prints and desktop entry string values share;
// none for any other byte.
std::optional<std::string_view> backslash_escape(char c);

// `text` in double quotes with the escapes of a debug print: the quote, the
// backslash, \n, \r, \t, \0, and \u{..} for the other C0 and C1 controls
// and DEL; everything else as it stands.
std::string debug_quoted(std::string_view text);

}  // namespace base
