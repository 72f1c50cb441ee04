#include "tarn/runtime/tree/node_path.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>

#include "base/fatal.h"

namespace tarn {

namespace {

// The first block holds a small tree's paths; blocks double from there up
// to a size that keeps a large tree's blocks few and each well below the
// size glibc maps on its own.
constexpr std::uint32_t kFirstBlock = 1024;
constexpr std::uint32_t kLargestBlock = 32 * 1024;

std::uint32_t text_size(std::size_t size) {
  if (size > std::numeric_limits<std::uint32_t>::max())
    base::fatal("node path: a path longer than four gigabytes");
  return static_cast<std::uint32_t>(size);
}

}  // namespace

namespace detail {

PathBlock* new_path_block(std::uint32_t capacity) {
  void* storage = ::operator new(sizeof(PathBlock) + capacity);
  auto* block = new (storage) PathBlock;
  block->capacity = capacity;
  return block;
}

void free_path_block(PathBlock* block) noexcept {
  block->~PathBlock();
  ::operator delete(block);
}

}  // namespace detail

NodePath::NodePath(std::string_view text) : size_(text_size(text.size())) {
  if (text.empty()) return;
  block_ = detail::new_path_block(size_);
  std::memcpy(block_->chars(), text.data(), size_);
  block_->used = size_;
}

std::ostream& operator<<(std::ostream& out, const NodePath& path) {
  return out << path.view();
}

PathTexts::PathTexts(const PathTexts& other) noexcept : open_(other.open_) {
  if (open_ != nullptr) ++open_->refs;
}

PathTexts::~PathTexts() {
  if (open_ != nullptr && --open_->refs == 0) detail::free_path_block(open_);
}

namespace {

// The open block after `open`, which it lets go of, with room for `size`.
detail::PathBlock* next_block(detail::PathBlock* open, std::uint32_t size) {
  const std::uint32_t last = open == nullptr ? 0 : open->capacity;
  detail::PathBlock* next =
      detail::new_path_block(std::max(size, std::clamp(2 * last, kFirstBlock, kLargestBlock)));
  if (open != nullptr && --open->refs == 0) detail::free_path_block(open);
  return next;
}

}  // namespace

// A text longer than any block opens one of its own size, which the next
// text finds full.
void PathTexts::open_block(std::size_t size) {
  open_ = next_block(open_, text_size(size));
}

NodePath PathTexts::add(std::string_view text) {
  const std::uint32_t size = text_size(text.size());
  if (size == 0) return {};
  // A text longer than any block keeps a block of its own, and the open
  // block stays open for the texts after it.
  if (size > kLargestBlock) return NodePath(text);
  make_room(size);
  const std::uint32_t offset = open_->used;
  std::memcpy(open_->chars() + offset, text.data(), size);
  open_->used += size;
  return {open_, offset, size};
}

}  // namespace tarn
