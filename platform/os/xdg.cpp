/*
 * The data, cache and config folders go through base_dir, which tries the variable and then
 * home_dir, while runtime_dir stops at the variable. An empty result means that no absolute path
 * was found.
 */
#include "platform/os/xdg.h"

#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/os/environment.h"

namespace os {
namespace {

std::optional<std::filesystem::path> absolute_env(const char* name) {
  const std::optional<std::string> value = environment_value(name);
  // An empty value has no leading slash, so it is dropped here just like a relative one.
  if (!value || !value->starts_with('/')) return std::nullopt;
  return std::filesystem::path(*value);
}

std::optional<std::filesystem::path> base_dir(const char* variable, const char* below_home) {
  if (auto dir = absolute_env(variable)) return dir;
  // With HOME at /home/ada and no XDG_CACHE_HOME this gives /home/ada/.cache. below_home must be
  // relative, because an absolute right-hand side would replace the home path.
  if (auto home = home_dir()) return *home / below_home;
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> home_dir() {
  if (auto home = absolute_env("HOME")) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it has no size to suggest; 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry;
  passwd* found = nullptr;
  // A user without an entry is no error to getpwuid_r: it returns 0 and leaves found null, so both
  // are checked.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      entry.pw_dir == nullptr || entry.pw_dir[0] != '/') {
    return std::nullopt;
  }
  // pw_dir points into buffer, so the path has to be built before the function returns.
  return std::filesystem::path(entry.pw_dir);
}

std::optional<std::filesystem::path> data_home() {
  return base_dir("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> cache_home() {
  return base_dir("XDG_CACHE_HOME", ".cache");
}

std::optional<std::filesystem::path> config_home() {
  return base_dir("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> runtime_dir() {
  return absolute_env("XDG_RUNTIME_DIR");
}

}  // namespace os
