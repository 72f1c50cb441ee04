#pragma once

#include <filesystem>
#include <optional>

namespace os {

// Per-user folders of the XDG Base Directory Specification. Each reads the
// environment afresh; a variable that is unset, empty or not an absolute
// path falls back to the folder below the home folder, as XDG asks.
// Nothing is created or checked on disk.

// $HOME, else the home folder of the user database entry.
std::optional<std::filesystem::path> home_dir();

// $XDG_DATA_HOME, else ~/.local/share (stands in for roaming AppData).
std::optional<std::filesystem::path> data_home();

// $XDG_CACHE_HOME, else ~/.cache (stands in for local AppData).
std::optional<std::filesystem::path> cache_home();

// $XDG_CONFIG_HOME, else ~/.config.
std::optional<std::filesystem::path> config_home();

// $XDG_RUNTIME_DIR; it has no fallback folder.
std::optional<std::filesystem::path> runtime_dir();

}  // namespace os
