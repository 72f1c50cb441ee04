#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

namespace os {

// The SHA-256 digest of a file's bytes as 64 lower-case hexadecimal digits.
base::Result<std::string> sha256_file_hex(const std::filesystem::path& path);

}  // namespace os
