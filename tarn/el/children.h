#pragma once

// An element's children. A view is a tree of values, and a deep one (a
// chain of 100,000 elements is a few lines of code) would take the stack
// down if destroying or copying it went one call per level; this container
// does both with its own worklist, so an element's destructor and copy
// reach at most one level into the tree.

#include <vector>

namespace tarn {

struct El;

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
