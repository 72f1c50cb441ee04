#include "testing/temp_folder.h"

#include <stdlib.h>

#include <fstream>
#include <string>

#include "base/fatal.h"

namespace testing {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "mvt-XXXXXX").native();
  if (mkdtemp(pattern.data()) == nullptr) base::fatal("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::write(std::string_view name, std::string_view content) const {
  std::filesystem::path file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) base::fatal("writing a test file failed");
  return file;
}

}  // namespace testing
