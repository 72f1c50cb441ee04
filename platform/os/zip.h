#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace os {

enum class UnzipStage : std::uint8_t {
  // The archive file cannot be opened.
  Open,
  // The file is not a readable ZIP archive.
  Read,
  // An entry cannot be extracted, or names something outside the folder.
  Extract,
};

struct UnzipError {
  UnzipStage stage = UnzipStage::Open;
  std::string reason;
};

// Extracts every entry of the archive below `folder`, which must exist.
// Entries stay inside it: an absolute name, a ".." component or a symbolic
// link fails the whole extraction before anything of that entry is written.
// Files are written with mode 0644; folders are made as the names need them.
std::expected<void, UnzipError> unzip_into(const std::filesystem::path& archive,
                                           const std::filesystem::path& folder);

}  // namespace os
