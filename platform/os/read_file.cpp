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

// The file at `path` opened for reading if it is a regular file (links
// followed), with its size.
base::Result<std::pair<Fd, std::size_t>> open_regular(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) return base::err(error_text(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return base::err(error_text(errno));
  if (S_ISDIR(info.st_mode)) return base::err(error_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return base::err("not a regular file");
  return std::pair{std::move(fd), static_cast<std::size_t>(info.st_size)};
}

// Reads to the end or until `max_bytes` are in; `more` tells whether the
// file held further bytes.
base::Result<std::string> read_at_most(const Fd& fd, std::size_t expected, std::size_t max_bytes,
                                       bool& more) {
  std::string content;
  content.reserve(std::min(expected, max_bytes));
  char chunk[64 * 1024];
  more = false;
  while (true) {
    std::size_t room = std::min(sizeof chunk, max_bytes - content.size() + 1);
    ssize_t n = ::read(fd.get(), chunk, room);
    if (n > 0) {
      std::size_t fits = std::min(static_cast<std::size_t>(n), max_bytes - content.size());
      content.append(chunk, fits);
      if (fits < static_cast<std::size_t>(n)) {
        more = true;
        return content;
      }
    } else if (n == 0) {
      return content;
    } else if (errno != EINTR) {
      return base::err(error_text(errno));
    }
  }
}

}  // namespace

base::Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  auto [fd, size] = TRY(open_regular(path));
  if (size > max_bytes) return base::err(too_large(max_bytes));
  bool more = false;
  std::string content = TRY(read_at_most(fd, size, max_bytes, more));
  if (more) return base::err(too_large(max_bytes));
  return content;
}

base::Result<FileTail> read_file_tail(const std::filesystem::path& path, std::size_t max_bytes) {
  auto [fd, size] = TRY(open_regular(path));
  FileTail tail;
  if (size > max_bytes) {
    if (::lseek(fd.get(), static_cast<off_t>(size - max_bytes), SEEK_SET) < 0) {
      return base::err(error_text(errno));
    }
    tail.from_start = false;
  }
  // A file that grows while it is read gives no more than the bound.
  bool more = false;
  tail.text = TRY(read_at_most(fd, std::min(size, max_bytes), max_bytes, more));
  return tail;
}

}  // namespace os
