#pragma once

#include <filesystem>
#include <string_view>

namespace testing {

// A fresh folder below the system's temporary folder, removed with
// everything in it when dropped. Short enough to hold socket paths.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Writes `content` to `name` below the folder, creating missing parents.
  std::filesystem::path write(std::string_view name, std::string_view content) const;

 private:
  std::filesystem::path path_;
};

}  // namespace testing
