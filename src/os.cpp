/*
 * Turns starting with the desktop session on and off by writing or deleting one autostart file,
 * and answers whether it is on by looking for that file. Switching and asking both go through the
 * same path function, which gives an empty path when there is no config home. Nothing is cached in
 * memory, so a change made to the file from outside shows at the next query. Failures come back as
 * text ending in the system's own error message.
 */
#include "src/os.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/os/desktop_entry.h"
#include "platform/os/xdg.h"
#include "src/app_icon.h"

namespace morvex {
namespace {

// Code 2, for example, gives "No such file or directory (os error 2)".
std::string os_error(int code) {
  return fmt::format("{} (os error {})", std::strerror(code), code);
}

// Writes the whole file under a temporary name, then renames it, so that a
// crash never leaves half an entry.
base::Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return base::err(os_error(errno));
  std::size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so the loop goes on from `done`; a call interrupted by
    // a signal is repeated from the same offset.
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close and unlink may overwrite errno.
      int code = errno;
      close(fd);
      unlink(temp.c_str());
      return base::err(os_error(code));
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a power cut could leave the final name on
  // an empty file.
  if (fsync(fd) != 0 || close(fd) != 0) {
    int code = errno;
    unlink(temp.c_str());
    return base::err(os_error(code));
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    int code = errno;
    unlink(temp.c_str());
    return base::err(os_error(code));
  }
  return {};
}

}  // namespace

std::filesystem::path autostart_entry_path() {
  auto home = os::config_home();
  if (!home) return {};
  return *home / "autostart" / "morvex.desktop";
}

std::string autostart_entry(const std::filesystem::path& exe) {
  // Two layers, in this order: the path is quoted as a command argument, then the whole command is
  // escaped as a desktop string. A reader undoes them in reverse.
  std::string exec = os::quote_exec_argument(exe.string()) + " --hidden";
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Morvex\n"
         "Exec=" +
         os::escape_desktop_string(exec) + "\nIcon=" + kAppIconName + "\n";
}

base::Result<void> set_autostart(bool enabled) {
  std::filesystem::path entry = autostart_entry_path();
  if (entry.empty()) return base::err("cannot open the Run key: " + os_error(ENOENT));
  if (!enabled) {
    // A missing file or folder means autostart is already off, so that counts as success.
    if (unlink(entry.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
      return base::err("cannot remove the Run value: " + os_error(errno));
    }
    return {};
  }
  std::error_code ec;
  std::filesystem::create_directories(entry.parent_path(), ec);
  if (ec) return base::err("cannot open the Run key: " + os_error(ec.value()));
  // The kernel's link names the running program's file whatever argv[0] or the working directory
  // says.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return base::err("cannot find the executable: " + os_error(ec.value()));
  if (auto written = write_file_atomically(entry, autostart_entry(exe)); !written) {
    return base::err("cannot write the Run key: " + written.error());
  }
  return {};
}

bool autostart_enabled() {
  std::filesystem::path entry = autostart_entry_path();
  return !entry.empty() && access(entry.c_str(), R_OK) == 0;
}

}  // namespace morvex
