#pragma once

// A window's cursor as the event loop shows it: the sink the window host
// hands apply_os_cursor and build_pending_cursors.

#include "platform/wsys/event_loop.h"
#include "tarn/runtime/input/cursor_sink.h"

namespace tarn {

class WindowCursorSink final : public CursorSink {
 public:
  WindowCursorSink(wsys::EventLoop& loop, wsys::WindowId id) : loop_(loop), id_(id) {}

  void show_system(CursorKind kind) override;
  base::Result<SharedCursor> build(const CursorPixels& pixels) override;
  void show_built(const SharedCursor& cursor) override;

 private:
  wsys::EventLoop& loop_;
  wsys::WindowId id_;
};

// The window system's named cursor for a kind; the picture kinds (plus,
// hidden) never reach it and answer the arrow.
[[nodiscard]] wsys::SystemCursor system_cursor_for(CursorKind kind);

}  // namespace tarn
