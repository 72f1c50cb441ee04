#include "testing/temp_folder.h"

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "base/fatal.h"

namespace testing {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "mvt-XXXXXX").native();
  if (mkdtemp(pattern.data()) == nullptr) base::fatal("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // A child process or worker thread of the test may still add a file, such
  // as a readiness file it removes at its own end, while the folder is taken
  // apart: the folder's last step then finds it not empty. A few rounds
  // take what it left.
  for (int round = 0; round < 20; ++round) {
    std::error_code failed;
    std::filesystem::remove_all(path_, failed);
    std::error_code unknown;
    if (!failed || !std::filesystem::exists(path_, unknown)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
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
