#include "platform/textlayout/font_data.h"

#include <atomic>
#include <fstream>
#include <iterator>

namespace textlayout {

namespace {
std::atomic<uint64_t> next_blob_id{1};
}

FontData::FontData(std::vector<uint8_t> owned, std::span<const uint8_t> bytes)
    : id_(next_blob_id.fetch_add(1, std::memory_order_relaxed)),
      owned_(std::move(owned)),
      bytes_(bytes) {
  if (!owned_.empty()) bytes_ = owned_;
}

std::shared_ptr<const FontData> FontData::from_static(std::span<const uint8_t> bytes) {
  return std::make_shared<const FontData>(std::vector<uint8_t>{}, bytes);
}

std::shared_ptr<const FontData> FontData::from_vector(std::vector<uint8_t> bytes) {
  return std::make_shared<const FontData>(std::move(bytes), std::span<const uint8_t>{});
}

std::optional<std::shared_ptr<const FontData>> FontData::read_file(
    const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (bytes.empty()) return std::nullopt;
  return from_vector(std::move(bytes));
}

}  // namespace textlayout
