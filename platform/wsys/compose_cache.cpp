/*
 * Chooses the folder for libX11's compiled Compose tables, leaving the environment untouched when
 * a choice exists or the folder cannot be made.
 */
#include "platform/wsys/compose_cache.h"

#include <system_error>

#include "platform/os/environment.h"

namespace wsys {

void use_compose_cache(const std::filesystem::path& home, const std::filesystem::path& folder) {
  if (os::environment_value("XCOMPOSECACHE")) return;
  std::error_code error;
  if (std::filesystem::is_directory(home / ".compose-cache", error)) return;
  std::filesystem::create_directories(folder, error);
  if (error) return;
  // An existing folder is no error above, so its mode is replaced too.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, error);
  os::set_environment("XCOMPOSECACHE", folder.string());
}

}  // namespace wsys
