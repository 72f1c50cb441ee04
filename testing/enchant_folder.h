#pragma once

// Where Enchant keeps its word lists for a set of private folders. It
// opens a dictionary's word lists in ENCHANT_CONFIG_DIR when that is set,
// read anew for each dictionary; otherwise below the configuration folder
// GLib took from the environment at the process's first ask and keeps for
// the process's life, which in a test process may be a folder a test gave
// back long before. Every set of private folders names Enchant's folder
// along with its configuration folder, and so does the tests' shared
// environment, outside its home.

#include <filesystem>
#include <string>
#include <utility>

namespace testing {

inline constexpr const char* kEnchantFolderVariable = "ENCHANT_CONFIG_DIR";

// The variable and its value for the configuration folder `config_home`.
[[nodiscard]] inline std::pair<std::string, std::string> enchant_folder_below(
    const std::filesystem::path& config_home) {
  return {kEnchantFolderVariable, (config_home / "enchant").string()};
}

}  // namespace testing
