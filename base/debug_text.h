#pragma once

#include <string>
#include <string_view>

namespace base {

// `text` in double quotes with the escapes of a debug print: the quote, the
// backslash, \n, \r, \t, \0, and \u{..} for the other C0 and C1 controls
// and DEL; everything else as it stands.
std::string debug_quoted(std::string_view text);

}  // namespace base
