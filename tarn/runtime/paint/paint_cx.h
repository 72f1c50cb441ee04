#pragma once

namespace tarn {

struct CommitRecord;
struct FocusRecord;
struct ModalRecord;
struct MotionState;
struct PaintState;
struct RetainedTree;
struct ScrollServices;
class TextContext;
struct TimerState;
class VirtualListTable;
struct WindowMetrics;
struct WindowState;

// The records the paint pass reads and writes, lent by the frame driver
// for one pass.
struct PaintCx {
  const WindowMetrics& metrics;
  RetainedTree& tree;
  ScrollServices& scroll;
  MotionState& motion;
  PaintState& paint;
  const FocusRecord& focus;
  const ModalRecord& modal;
  const WindowState& window;
  const CommitRecord& commit;
  // Paint inserts its wake deadline among the timers.
  TimerState& timers;
  VirtualListTable& lists;
  TextContext* text;  // none for a runtime made without a text system
};

}  // namespace tarn
