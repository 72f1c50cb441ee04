#pragma once

// What showing a window takes, step by step, from what the window is now.

#include <cstdint>
#include <vector>

namespace tarn {

enum class ShowMode : std::uint8_t {
  Quiet = 0,
  Activate = 1,
  // The host brings the window up itself once its first frame is ready,
  // with focus.
  WhenFirstFrameReady = 2,
};

struct WindowCondition {
  bool exists = false;
  bool shown = false;
  bool hidden_from_view = false;
  bool minimized = false;
};

enum class EnsureStep : std::uint8_t {
  MarkActive = 0,
  TellNotVisible = 1,
  Place = 2,
  Create = 3,
  MakeVisible = 4,
  Unminimize = 5,
  MarkRepaint = 6,
  MarkShown = 7,
  ScheduleTimers = 8,
  ResetPresents = 9,
  Focus = 10,
  Redraw = 11,
  RedrawUnlessPending = 12,
};

struct PlanStep {
  EnsureStep step = EnsureStep::Redraw;
  // MakeVisible: focus the window; MarkShown: the window is visible.
  bool arg = false;
  friend bool operator==(const PlanStep&, const PlanStep&) = default;
};

[[nodiscard]] std::vector<PlanStep> ensure_window_plan(ShowMode mode, WindowCondition window);

}  // namespace tarn
