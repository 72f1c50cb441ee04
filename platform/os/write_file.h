#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace os {

// Replaces the file at `target` with `bytes` so that it is always either the
// old or the whole new content: the bytes go to a temporary file beside it,
// which is then renamed over it. A link is written through (the file it
// names is replaced, the link stays), an existing file keeps its mode, and a
// new one gets 0666 less the umask. On failure the temporary file is gone
// and the target untouched.
base::Result<void> replace_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace os
