#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "base/result.h"

namespace os {

// Files of outside origin are read whole only below this size unless the
// caller names a smaller bound.
inline constexpr std::size_t kMaxReadFile = 64 * 1024 * 1024;

// The whole content of a regular file (links followed), or why it cannot be
// read: the system's description, "not a regular file" for a folder, FIFO,
// device or socket (opened without waiting, so a FIFO never blocks), or
// "the file is larger than N MiB" (KiB, bytes for smaller bounds) past
// `max_bytes`. The
// bound holds for what is actually read, so a file that grows while it is
// read is refused too.
base::Result<std::string> read_file(const std::filesystem::path& path,
                                    std::size_t max_bytes = kMaxReadFile);

// The last `max_bytes` of a regular file (all of it when it is smaller),
// refused as `read_file` refuses; `from_start` says whether the text begins
// at the file's first byte.
struct FileTail {
  std::string text;
  bool from_start = true;
};
base::Result<FileTail> read_file_tail(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace os
