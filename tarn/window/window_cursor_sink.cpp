/*
 * Carries the cursor calls of the CursorSink interface over to the event loop for one window,
 * translating cursor kinds into the window system's named cursors on the way.
 */
#include "tarn/window/window_cursor_sink.h"

namespace tarn {

wsys::SystemCursor system_cursor_for(CursorKind kind) {
  switch (kind) {
    case CursorKind::Pointer:
      return wsys::SystemCursor::Hand;
    case CursorKind::Text:
      return wsys::SystemCursor::IBeam;
    case CursorKind::Grab:
      return wsys::SystemCursor::Grab;
    case CursorKind::Grabbing:
      return wsys::SystemCursor::Grabbing;
    case CursorKind::NotAllowed:
      return wsys::SystemCursor::NotAllowed;
    case CursorKind::Move:
      return wsys::SystemCursor::Move;
    case CursorKind::ColumnResize:
      return wsys::SystemCursor::ColumnResize;
    case CursorKind::RowResize:
      return wsys::SystemCursor::RowResize;
    case CursorKind::Crosshair:
      return wsys::SystemCursor::Crosshair;
    case CursorKind::ZoomIn:
      return wsys::SystemCursor::ZoomIn;
    case CursorKind::ZoomOut:
      return wsys::SystemCursor::ZoomOut;
    case CursorKind::Default:
    case CursorKind::Plus:
    case CursorKind::Hidden:
      break;
  }
  // Reached by the kinds that break out above, and by a value outside the enumeration.
  return wsys::SystemCursor::Arrow;
}

void WindowCursorSink::show_system(CursorKind kind) {
  loop_.set_system_cursor(id_, system_cursor_for(kind));
}

// Building takes no window id; only show_built ties the cursor to this window. A failure goes back
// to the caller as the Result, and the window's current cursor is not touched here.
base::Result<SharedCursor> WindowCursorSink::build(const CursorPixels& pixels) {
  return loop_.create_custom_cursor(pixels);
}

void WindowCursorSink::show_built(const SharedCursor& cursor) {
  loop_.set_custom_cursor(id_, cursor);
}

}  // namespace tarn
