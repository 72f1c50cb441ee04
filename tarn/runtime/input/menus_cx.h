#pragma once

// The records of the menus and dialogs stage. The pop-up menu queue and
// the file dialog slots live in the window record; a menu finds its anchor
// in the tree as the last paint placed it, and a dialog's answer waits in
// the input queue with the rest of the input.

namespace tarn {

struct CommitRecord;
struct InputRecord;
struct MotionState;
struct PaintState;
struct RetainedTree;
struct TraceRecord;
struct WindowState;

// What opening and answering a pop-up menu touches.
struct MenuCx {
  WindowState& window;
  const RetainedTree& tree;
  const MotionState& motion;
  const PaintState& paint;
  TraceRecord& traces;
  CommitRecord& commit;
};

// What a file dialog's request and answer touch.
struct DialogCx {
  WindowState& window;
  InputRecord& input;
  CommitRecord& commit;
};

}  // namespace tarn
