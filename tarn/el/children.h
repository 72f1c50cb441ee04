#pragma once

// An element's children. A view is a tree of values, and a deep one (a
// chain of 100,000 elements is a few lines of code) would take the stack
// down if destroying or copying it went one call per level; this container
// does both with its own worklist, so an element's destructor and copy
// reach at most one level into the tree.

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace tarn {
struct El;
}  // namespace tarn

// Every list of elements a view builds, in a `std::vector<El>` or a
// children list. A view builds the same lists again each frame (a row's
// cells, its texts) and the commit drops as many: glibc's per-thread cache
// holds only seven blocks a size, so nearly all of them went through its
// slow bins. A list of up to eight elements is kept by its thread for the
// next list of that length instead (base/free_list.h); longer ones go to the
// heap. Declared before any list of elements is named, as a specialisation
// must be.
template <>
struct std::allocator<tarn::El> {
  using value_type = tarn::El;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using propagate_on_container_move_assignment = std::true_type;
  using is_always_equal = std::true_type;

  constexpr allocator() noexcept = default;
  template <class U>
  constexpr allocator(const allocator<U>&) noexcept {}

  [[nodiscard]] tarn::El* allocate(std::size_t n);
  void deallocate(tarn::El* p, std::size_t n) noexcept;

  friend constexpr bool operator==(const allocator&, const allocator&) noexcept { return true; }
};

namespace tarn {

class ElChildren : public std::vector<El> {
 public:
  using std::vector<El>::vector;
  using std::vector<El>::operator=;

  ElChildren() = default;
  // Implicit, so that a built list of elements becomes the children as it is.
  ElChildren(std::vector<El>&& list) noexcept;
  ElChildren(const ElChildren& other);
  ElChildren(ElChildren&& other) noexcept = default;
  ElChildren& operator=(const ElChildren& other);
  ElChildren& operator=(ElChildren&& other) noexcept;
  // Most lists an element drops are empty, moved from or a leaf's: those
  // have no tree to take apart, and skip the call.
  ~ElChildren() {
    if (!empty()) take_apart();
  }

 private:
  // Destroys the tree under the elements one level at a time, leaving them
  // childless.
  void take_apart() noexcept;
};

}  // namespace tarn
