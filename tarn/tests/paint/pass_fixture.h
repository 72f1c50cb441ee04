#pragma once

// The colours and boxes the paint pass's fixture trees are built of.

#include <string>
#include <utility>

#include "tarn/el/el.h"

namespace tarn::test {

inline constexpr Color kPanel{0.9f, 0.9f, 0.95f, 1};
inline constexpr Color kInk{0.1f, 0.2f, 0.3f, 1};
inline constexpr Color kAccent{0.0f, 0.4f, 0.8f, 1};

// A keyed box `w` by `h` points.
inline El box(std::string key, float w, float h) {
  return El{}.key(std::move(key)).width(Dimension::points(w)).height(Dimension::points(h));
}

}  // namespace tarn::test
