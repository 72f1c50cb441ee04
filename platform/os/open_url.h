#pragma once

#include <string_view>

#include "base/result.h"

namespace os {

// Hands a link to the desktop's default handler (xdg-open), as one
// argument and without a shell. The caller decides which links may go.
base::Result<void> open_with_default_handler(std::string_view url);

}  // namespace os
