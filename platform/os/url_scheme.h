#pragma once

#include <string_view>

namespace os {

// Whether `text` starts with a URL scheme followed by "://": an ASCII
// letter, then letters, digits, "+", "-" or ".", two characters at least,
// before the first "://". A launch argument that passes is a launch URL.
bool has_url_scheme(std::string_view text);

}  // namespace os
