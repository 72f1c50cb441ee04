#pragma once

// The window system's side of the cursor: named cursors are shown at once,
// picture cursors are built from pixels first (some window systems build
// them only while their event loop runs a pass) and then shown.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/result.h"
#include "tarn/states/cursor_request.h"

namespace tarn {

// A cursor the window system built; the sink knows what lies behind it.
struct BuiltCursor {
  virtual ~BuiltCursor() = default;
};
using SharedCursor = std::shared_ptr<const BuiltCursor>;

// Straight 8-bit RGBA rows, top to bottom, with the hot spot in pixels.
struct CursorPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t hot_x = 0;
  std::uint32_t hot_y = 0;
  std::vector<std::uint8_t> rgba;
};

// One window's cursor.
class CursorSink {
 public:
  virtual ~CursorSink() = default;
  virtual void show_system(CursorKind kind) = 0;
  // The window system's refusal comes back as its message.
  virtual base::Result<SharedCursor> build(const CursorPixels& pixels) = 0;
  virtual void show_built(const SharedCursor& cursor) = 0;
};

}  // namespace tarn
