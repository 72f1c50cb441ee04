#include "platform/os/process_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

namespace os {
namespace {

std::optional<std::string> read_link(const std::string& path) {
  char buffer[4096];
  ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) == sizeof buffer) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::optional<std::string> read_small_file(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[4096];
  ssize_t n = read(fd, buffer, sizeof buffer);
  close(fd);
  if (n < 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string_view file_name_of(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The kernel marks a replaced executable by appending " (deleted)" to the
// link; the program's name is still the file name before it.
std::string strip_deleted(std::string path) {
  constexpr std::string_view suffix = " (deleted)";
  if (path.ends_with(suffix)) path.resize(path.size() - suffix.size());
  return path;
}

// The name of a process whose executable link we may not read: the file
// name of argv[0] (readable for every process), else the short kernel name.
std::string fallback_name(const std::string& folder) {
  if (auto cmdline = read_small_file(folder + "/cmdline"); cmdline && !cmdline->empty()) {
    std::string_view argv0(cmdline->c_str());
    if (!argv0.empty()) return std::string(file_name_of(argv0));
  }
  if (auto comm = read_small_file(folder + "/comm")) {
    if (!comm->empty() && comm->back() == '\n') comm->pop_back();
    return *comm;
  }
  return {};
}

bool all_digits(const char* text) {
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

}  // namespace

base::Result<std::vector<ProcessInfo>> list_processes() {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return base::err(std::string("cannot list /proc: ") + std::strerror(errno));
  std::vector<ProcessInfo> out;
  while (dirent* entry = readdir(proc)) {
    if (!all_digits(entry->d_name)) continue;
    std::string folder = std::string("/proc/") + entry->d_name;
    ProcessInfo info;
    info.pid = std::atoi(entry->d_name);
    if (auto exe = read_link(folder + "/exe")) {
      info.path = strip_deleted(std::move(*exe));
      info.name = std::string(file_name_of(*info.path));
    } else {
      info.name = fallback_name(folder);
    }
    // A process that ended between the listing and the reads has no name.
    if (!info.name.empty()) out.push_back(std::move(info));
  }
  closedir(proc);
  return out;
}

// The arguments, each ended by a NUL byte.
std::vector<std::string> process_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\0') continue;
    args.push_back(bytes.substr(start, i - start));
    start = i + 1;
  }
  return args;
}

}  // namespace os
