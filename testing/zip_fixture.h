#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing {

struct ZipFixtureEntry {
  // As stored, "/" separated; a name ending in "/" is a folder.
  std::string name;
  std::string content;
  // Unix mode with its file type bits (S_IFLNK makes `content` the link's
  // target); 0 stores no Unix attributes.
  std::uint32_t unix_mode = 0;
};

// Writes a ZIP archive with these entries, in order, to `path`.
void write_zip(const std::filesystem::path& path, const std::vector<ZipFixtureEntry>& entries);

}  // namespace testing
