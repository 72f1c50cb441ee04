#pragma once

#include <string>
#include <string_view>

namespace morvex {

// Whether `text` is well-formed UTF-8 (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` with every ill-formed sequence replaced by U+FFFD, one for each
// maximal ill-formed subpart (Unicode 15, section 3.9).
std::string utf8_lossy(std::string_view text);

}  // namespace morvex
