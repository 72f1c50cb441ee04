#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

#include "base/short_copy.h"

namespace tarn {

namespace detail {

// Characters of many paths back to back, never changed once written, and
// freed with the last path that reads them. The characters follow the
// header in the same allocation.
struct PathBlock {
  std::size_t refs = 1;
  std::uint32_t capacity = 0;
  std::uint32_t used = 0;

  [[nodiscard]] char* chars() noexcept { return reinterpret_cast<char*>(this + 1); }
};

PathBlock* new_path_block(std::uint32_t capacity);
// Out of line, as `base::Rc`'s release is: GCC 12's use-after-free analysis
// cannot follow the counts once the free is inlined.
[[gnu::noinline]] void free_path_block(PathBlock* block) noexcept;

}  // namespace detail

// A node's path: text shared with every other holder of the same spelling
// in one block of path texts. A tree's thousands of paths are written into
// a few blocks rather than an allocation each, and a record the next
// commit takes over hands its path on without a copy. Copies share the
// text; it lives while any of them does. Single-threaded, as the retained
// nodes that hold it are.
class NodePath {
 public:
  NodePath() noexcept = default;
  // Text of its own, for a path spelled out alone (a hand-built node):
  // paths of a commit come from its path table.
  NodePath(std::string_view text);
  NodePath(const char* text) : NodePath(std::string_view(text)) {}
  NodePath(const std::string& text) : NodePath(std::string_view(text)) {}
  NodePath(const NodePath& other) noexcept
      : block_(other.block_), offset_(other.offset_), size_(other.size_) {
    if (block_ != nullptr) ++block_->refs;
  }
  NodePath(NodePath&& other) noexcept
      : block_(std::exchange(other.block_, nullptr)),
        offset_(std::exchange(other.offset_, 0)),
        size_(std::exchange(other.size_, 0)) {}
  NodePath& operator=(const NodePath& other) noexcept {
    NodePath copy(other);
    swap(copy);
    return *this;
  }
  NodePath& operator=(NodePath&& other) noexcept {
    NodePath moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~NodePath() {
    if (block_ != nullptr && --block_->refs == 0) detail::free_path_block(block_);
  }

  [[nodiscard]] std::string_view view() const noexcept {
    return block_ == nullptr ? std::string_view()
                             : std::string_view(block_->chars() + offset_, size_);
  }
  operator std::string_view() const noexcept { return view(); }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] bool starts_with(std::string_view prefix) const noexcept {
    return view().starts_with(prefix);
  }
  [[nodiscard]] bool ends_with(std::string_view suffix) const noexcept {
    return view().ends_with(suffix);
  }

  // One comparison with text serves every other: a second one taking two
  // paths would make a comparison with a string or a literal ambiguous.
  friend bool operator==(const NodePath& a, std::string_view b) noexcept { return a.view() == b; }
  friend auto operator<=>(const NodePath& a, std::string_view b) noexcept { return a.view() <=> b; }

 private:
  friend class PathTexts;
  NodePath(detail::PathBlock* block, std::uint32_t offset, std::uint32_t size) noexcept
      : block_(block), offset_(offset), size_(size) {
    ++block_->refs;
  }
  void swap(NodePath& other) noexcept {
    std::swap(block_, other.block_);
    std::swap(offset_, other.offset_);
    std::swap(size_, other.size_);
  }

  detail::PathBlock* block_ = nullptr;
  std::uint32_t offset_ = 0;
  std::uint32_t size_ = 0;
};

std::ostream& operator<<(std::ostream& out, const NodePath& path);

// Where new path texts are written: the block being filled until it is
// full, then a new one, each larger than the last up to a bound, so that a
// small tree holds a small block and a large one few blocks. A text is
// written once and shared by every path made of it.
class PathTexts {
 public:
  PathTexts() noexcept = default;
  PathTexts(const PathTexts& other) noexcept;
  PathTexts(PathTexts&& other) noexcept : open_(std::exchange(other.open_, nullptr)) {}
  PathTexts& operator=(PathTexts other) noexcept {
    std::swap(open_, other.open_);
    return *this;
  }
  ~PathTexts();

  [[nodiscard]] NodePath add(std::string_view text);
  // Writes `head` and then `tail` where the next text goes, without taking
  // them: `keep_written` makes what was written a path, and otherwise the
  // next write or `add` writes over it. A table that looks a path up
  // before it knows whether the path is new spells it once, in its place.
  [[nodiscard]] std::string_view write(std::string_view head, std::string_view tail);
  // The text the last `write` gave, which is `size` characters long.
  [[nodiscard]] NodePath keep_written(std::uint32_t size);

 private:
  // An open block with room for `size` more characters.
  void make_room(std::size_t size);
  // The open block after a full one, or the first.
  void open_block(std::size_t size);

  detail::PathBlock* open_ = nullptr;
};

// Inline, as the two calls of a new path are: a first frame writes every
// path of its tree, nearly all into the open block, and the calls cost
// about as much as the copies.
inline void PathTexts::make_room(std::size_t size) {
  if (open_ == nullptr || open_->capacity - open_->used < size) open_block(size);
}

inline std::string_view PathTexts::write(std::string_view head, std::string_view tail) {
  const std::size_t size = head.size() + tail.size();
  if (size == 0) return {};
  make_room(size);
  char* out = open_->chars() + open_->used;
  base::copy_short(out, head.data(), head.size());
  base::copy_short(out + head.size(), tail.data(), tail.size());
  return {out, size};
}

inline NodePath PathTexts::keep_written(std::uint32_t size) {
  if (size == 0) return {};
  const std::uint32_t offset = open_->used;
  open_->used += size;
  return {open_, offset, size};
}

}  // namespace tarn
