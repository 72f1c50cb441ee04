#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

namespace os {

// The whole content of a file, or the system's description of why it
// cannot be read.
base::Result<std::string> read_file(const std::filesystem::path& path);

}  // namespace os
