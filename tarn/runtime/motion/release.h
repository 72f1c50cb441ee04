#pragma once

#include <vector>

namespace tarn {

// Empties the previous frame's list, keeping its buffer. Reuse swapped
// what it moved into the new tree for placeholders, so clearing releases
// the placeholders and the elements reuse did not move alike, each once.
template <class T>
void release_unreused(std::vector<T>& list) {
  list.clear();
}

}  // namespace tarn
