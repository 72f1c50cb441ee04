/*
 * replace_file resolves links first, then creates a temporary file beside the resolved file, fills
 * it and renames it into place. The steps in fill come before the rename, so a failure there
 * leaves the old file as it was. Failures after the open meet at one unlink.
 */
#include "platform/os/write_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>

#include <fmt/format.h>

#include "platform/os/error.h"
#include "platform/os/fd.h"
#include "platform/os/random.h"

namespace os {
namespace {

namespace fs = std::filesystem;

// The file a write lands in: the target, or what its links name.
fs::path through_links(const fs::path& target) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(target, ec))) return target;
  fs::path resolved = fs::weakly_canonical(target, ec);
  return ec ? target : resolved;
}

fs::path temporary_beside(const fs::path& file) {
  std::array<std::byte, 6> noise{};
  random_bytes(noise);
  std::string suffix;
  for (std::byte b : noise)
    suffix += fmt::format("{:02x}", static_cast<unsigned>(b));
  // The same folder means the same file system, which rename needs. For "a.json" the name is
  // ".a.json.", twelve hex digits and ".tmp".
  return file.parent_path() / fmt::format(".{}.{}.tmp", file.filename().native(), suffix);
}

base::Result<void> write_all(int fd, std::string_view bytes) {
  // write may take fewer bytes than asked, so the loop drops what was taken and goes on with the
  // rest; an interrupted call is repeated.
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return base::err(error_text(errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

base::Result<void> fill(int fd, const fs::path& file, std::string_view bytes) {
  struct stat existing {};
  // fchmod is not reduced by the umask, unlike the mode given to open, so the old mode carries
  // over exactly. If stat fails, as for a new file, the mode from open stays.
  if (::stat(file.c_str(), &existing) == 0 && ::fchmod(fd, existing.st_mode & 07777) != 0) {
    return base::err(error_text(errno));
  }
  TRY(write_all(fd, bytes));
  // Flushed before the rename, since otherwise a crash could leave the new name on a file whose
  // content never reached the disk.
  if (::fsync(fd) != 0) return base::err(error_text(errno));
  return {};
}

}  // namespace

base::Result<void> replace_file(const fs::path& target, std::string_view bytes) {
  fs::path file = through_links(target);
  fs::path temp = temporary_beside(file);
  // O_EXCL makes a name already in use an error, so an existing file is never overwritten or,
  // further down, unlinked.
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd.valid()) return base::err(fmt::format("{}: {}", temp.native(), error_text(errno)));
  auto written = fill(fd.get(), file, bytes);
  if (written && ::rename(temp.c_str(), file.c_str()) != 0) {
    written = base::err(error_text(errno));
  }
  if (!written) ::unlink(temp.c_str());
  return written;
}

}  // namespace os
