#pragma once

namespace tarn {

// Four floats as live cells carry them: a rectangle, or any four numbers.
struct alignas(16) Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace tarn
