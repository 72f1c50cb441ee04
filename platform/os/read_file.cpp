#include "platform/os/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/error.h"
#include "platform/os/fd.h"

namespace os {

base::Result<std::string> read_file(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return base::err(error_text(errno));
  std::string content;
  char chunk[64 * 1024];
  while (true) {
    ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n > 0) {
      content.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return content;
    } else if (errno != EINTR) {
      return base::err(error_text(errno));
    }
  }
}

}  // namespace os
