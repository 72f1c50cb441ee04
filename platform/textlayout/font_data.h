#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace textlayout {

// The bytes of one font file or collection, with a process-unique id. Shared
// across threads by atomic counts; the bytes never change.
class FontData {
 public:
  // Borrows bytes that live for the whole process (embedded fonts).
  static std::shared_ptr<const FontData> from_static(std::span<const uint8_t> bytes);
  static std::shared_ptr<const FontData> from_vector(std::vector<uint8_t> bytes);
  static std::optional<std::shared_ptr<const FontData>> read_file(
      const std::filesystem::path& path);

  uint64_t id() const { return id_; }
  std::span<const uint8_t> bytes() const { return bytes_; }

  FontData(std::vector<uint8_t> owned, std::span<const uint8_t> bytes, bool mapped);
  ~FontData();
  FontData(const FontData&) = delete;
  FontData& operator=(const FontData&) = delete;

 private:
  uint64_t id_;
  std::vector<uint8_t> owned_;
  std::span<const uint8_t> bytes_;
  bool mapped_;  // bytes_ is a read-only file mapping
};

using FontDataRef = std::shared_ptr<const FontData>;

}  // namespace textlayout
