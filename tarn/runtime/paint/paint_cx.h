#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "tarn-core/live.h"
#include "tarn-text/lazy_paragraphs.h"
#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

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

// Bit 1 of the commit's frame flags: this frame's commit was urgent.
inline constexpr std::uint8_t kUrgentCommit = 2;

// What paint reads of the commits so far: how many there were, the
// generation that stamps the node list, and the last one's frame flags.
struct CommitMarks {
  std::uint64_t count = 0;
  std::uint64_t generation = 0;
  std::uint8_t frame_flags = 0;
};

// The records the paint pass reads and writes, lent by the frame driver
// for one pass.
struct PaintCx {
  const WindowMetrics& metrics;
  RetainedTree& tree;
  ScrollServices& scroll;
  MotionState& motion;
  PaintState& paint;
  const FocusRecord& focus;
  const SelectionStore& selection;
  const ModalRecord& modal;
  const WindowState& window;
  CommitMarks commit;
  // Paint inserts its wake deadline among the timers.
  TimerState& timers;
  VirtualListTable& lists;
  TextContext* text;  // none for a runtime made without a text system
  // What the shaping of a long text's shown paragraphs times its budget by.
  TextClock text_clock = std::chrono::steady_clock::now;
  // Diagnostics printed once per (path, kind) pair; none prints nothing.
  std::set<std::pair<std::string, std::string>>* warned_once = nullptr;
  // Woken by the spelling worker once a word it checked is misspelled.
  const std::shared_ptr<WakeTarget>* spell_wake = nullptr;
};

}  // namespace tarn
