#include "platform/os/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "platform/os/error.h"
#include "platform/os/fd.h"

namespace os {
namespace {

std::string too_large(std::size_t max_bytes) {
  constexpr std::size_t kKiB = 1024, kMiB = 1024 * kKiB;
  if (max_bytes >= kMiB) return fmt::format("the file is larger than {} MiB", max_bytes / kMiB);
  if (max_bytes >= kKiB) return fmt::format("the file is larger than {} KiB", max_bytes / kKiB);
  return fmt::format("the file is larger than {} bytes", max_bytes);
}

}  // namespace

base::Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) return base::err(error_text(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return base::err(error_text(errno));
  if (S_ISDIR(info.st_mode)) return base::err(error_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return base::err("not a regular file");
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) return base::err(too_large(max_bytes));

  std::string content;
  content.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[64 * 1024];
  while (true) {
    std::size_t room = std::min(sizeof chunk, max_bytes - content.size() + 1);
    ssize_t n = ::read(fd.get(), chunk, room);
    if (n > 0) {
      if (static_cast<std::size_t>(n) > max_bytes - content.size()) {
        return base::err(too_large(max_bytes));
      }
      content.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return content;
    } else if (errno != EINTR) {
      return base::err(error_text(errno));
    }
  }
}

}  // namespace os
