#pragma once

#include <cmath>
#include <optional>

namespace tarn {

// Four floats as live cells carry them: a rectangle, or any four numbers.
struct alignas(16) Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  friend bool operator==(const Rect&, const Rect&) = default;
};

// Where a keyed element was laid out, in logical points; none when nothing
// answers to the key.
using LayoutAnswer = std::optional<Rect>;

// Two rectangles count as the same when none of their four numbers is more
// than half a point apart; a NaN never makes a difference.
[[nodiscard]] inline bool within_half(const Rect& a, const Rect& b) {
  const auto near = [](float x, float y) { return !(std::fabs(x - y) > 0.5f); };
  return near(a.x, b.x) && near(a.y, b.y) && near(a.width, b.width) && near(a.height, b.height);
}

}  // namespace tarn
