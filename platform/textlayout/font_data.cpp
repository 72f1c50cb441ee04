/*
 * Holds font bytes from static memory, a moved-in vector or a read-only file mapping behind one
 * span, and gives each object a fresh id. The destructor unmaps only mapped bytes; borrowed ones
 * are left alone.
 */
#include "platform/textlayout/font_data.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace textlayout {

namespace {
std::atomic<uint64_t> next_blob_id{1};
}

FontData::FontData(std::vector<uint8_t> owned, std::span<const uint8_t> bytes, bool mapped)
    : id_(next_blob_id.fetch_add(1, std::memory_order_relaxed)),
      owned_(std::move(owned)),
      bytes_(bytes),
      mapped_(mapped) {
  // The span must view the member, since the vector's contents were moved into it; an empty vector
  // keeps the span passed in.
  if (!owned_.empty()) bytes_ = owned_;
}

FontData::~FontData() {
  if (mapped_) ::munmap(const_cast<uint8_t*>(bytes_.data()), bytes_.size());
}

std::shared_ptr<const FontData> FontData::from_static(std::span<const uint8_t> bytes) {
  return std::make_shared<const FontData>(std::vector<uint8_t>{}, bytes, false);
}

std::shared_ptr<const FontData> FontData::from_vector(std::vector<uint8_t> bytes) {
  return std::make_shared<const FontData>(std::move(bytes), std::span<const uint8_t>{}, false);
}

std::optional<std::shared_ptr<const FontData>> FontData::read_file(
    const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  void* map = MAP_FAILED;
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    map = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  }
  ::close(fd);
  // The mapping stays valid after the descriptor is closed. An empty file skips mmap, which
  // rejects length 0, and so ends here too.
  if (map == MAP_FAILED) return std::nullopt;
  std::span<const uint8_t> bytes(static_cast<const uint8_t*>(map),
                                 static_cast<size_t>(info.st_size));
  return std::make_shared<const FontData>(std::vector<uint8_t>{}, bytes, true);
}

}  // namespace textlayout
