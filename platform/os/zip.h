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

// What an archive may unpack to; both are checked while writing, so sizes
// an archive claims for itself do not count.
struct UnzipLimits {
  std::uint64_t max_total = std::uint64_t{512} << 20;
  std::uint64_t max_entry = std::uint64_t{256} << 20;
};

struct UnzipError {
  UnzipStage stage = UnzipStage::Open;
  std::string reason;
};

// Extracts every entry of the archive below `folder`, which must exist.
// Entries stay inside it: an absolute name, a ".." component or a symbolic
// link fails the whole extraction before anything of that entry is written.
// Files are written with mode 0644; folders are made as the names need them.
// An entry or a whole that writes more than the limits allow fails the
// extraction (what was written so far stays for the caller to remove).
std::expected<void, UnzipError> unzip_into(const std::filesystem::path& archive,
                                           const std::filesystem::path& folder,
                                           const UnzipLimits& limits = {});

}  // namespace os
