#pragma once

// Hands a window's cursor request to the window system, once per change.
// Named cursors are set at once; pictures are looked up in the cache, and
// one that is not built yet waits for the event loop's next pass, where
// build_pending_cursors makes it (the newest request of a window wins).

#include <optional>

#include "tarn/runtime/input/cursor_cache.h"
#include "tarn/states/cursor_request.h"

namespace tarn {

struct PendingCursor {
  CursorRequest request;
  float scale = 0.0f;
};

// One per window, kept by the window host.
struct WindowCursorState {
  bool applied = false;
  CursorRequest last = CursorKind::Default;
  bool last_inside = false;
  // The scale the last picture was built for.
  float scale = 0.0f;
  std::optional<PendingCursor> pending;
  bool waiting_hidden = false;
};

// The request for the window; without the pointer inside, the arrow.
void apply_os_cursor(WindowCursorState& state, CursorCache& cache, CursorSink& sink,
                     const CursorRequest& request, bool pointer_inside, float window_scale);

// The event loop is about to wait: builds and shows what waits.
void build_pending_cursors(WindowCursorState& state, CursorCache& cache, CursorSink& sink);

}  // namespace tarn
