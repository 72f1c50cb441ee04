/*
 * Turns a show mode and the window's present condition into an ordered list of steps, without
 * carrying out any. A missing window yields only MarkActive and Create, or nothing when waiting
 * for the first frame.
 */
#include "tarn/window/host/ensure_plan.h"

namespace tarn {

std::vector<PlanStep> ensure_window_plan(ShowMode mode, WindowCondition window) {
  using enum EnsureStep;
  if (mode == ShowMode::WhenFirstFrameReady) {
    if (!window.exists) return {};
    return {{MakeVisible, true},
            {MarkShown, true},
            {ScheduleTimers},
            {ResetPresents},
            {RedrawUnlessPending}};
  }
  if (!window.exists) return {{MarkActive}, {Create}};
  const bool activate = mode == ShowMode::Activate;
  const bool restore = activate && window.minimized;
  std::vector<PlanStep> plan{{MarkActive}};
  if (!window.shown || restore) plan.push_back({TellNotVisible});
  plan.push_back({Place});
  if (!window.shown) plan.push_back({MakeVisible});
  if (restore) {
    plan.push_back({Unminimize});
    plan.push_back({MarkRepaint});
  } else if (!window.shown || window.hidden_from_view) {
    plan.push_back({MarkRepaint});
  }
  // A Quiet show leaves a minimized window minimized, so it is marked not visible; Activate
  // restores it first and marks it visible.
  plan.push_back({MarkShown, restore || !window.minimized});
  plan.push_back({ScheduleTimers});
  plan.push_back({ResetPresents});
  if (activate) plan.push_back({Focus});
  plan.push_back({Redraw});
  return plan;
}

}  // namespace tarn
