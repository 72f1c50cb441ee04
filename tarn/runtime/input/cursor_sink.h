#pragma once

// The window system's side of the cursor: named cursors are shown at once,
// picture cursors are built from pixels first (some window systems build
// them only while their event loop runs a pass) and then shown.

#include "base/result.h"
#include "platform/wsys/cursor.h"
#include "tarn/states/cursor_request.h"

namespace tarn {

// A cursor the window system built; the sink knows what lies behind it.
using BuiltCursor = wsys::CustomCursor;
using SharedCursor = wsys::CustomCursorHandle;
using CursorPixels = wsys::CursorPixels;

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
