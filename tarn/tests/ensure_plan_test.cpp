/*
 * Compares the steps returned by ensure_window_plan with lists written out for pairs of show mode
 * and window condition. A plan is plain data, so no window is opened to check it. The order of the
 * steps is part of each expectation, because the vectors are compared element by element.
 */
#include "tarn/window/host/ensure_plan.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarn {
namespace {

// The steps that show a window, by how it is asked to show and what it
// is now.
TEST(EnsureWindowPlan, TheStepsFollowTheModeAndTheWindowsCondition) {
  using enum EnsureStep;
  struct Case {
    const char* name;
    ShowMode mode;
    WindowCondition window;
    std::vector<PlanStep> plan;
  };
  const WindowCondition none{};
  // In order, the flags say that the window exists, is visible, is covered and is minimised. A
  // minimised window keeps its visible flag, so the last flag alone tells it from a shown one.
  const WindowCondition hidden{true, false, false, false};
  const WindowCondition shown{true, true, false, false};
  const WindowCondition covered{true, true, true, false};
  const WindowCondition minimized{true, true, false, true};
  // Focus comes with Activate and never with Quiet. MarkRepaint is missing where the window was
  // already in plain view, and MarkShown carries false for the one window that stays minimised.
  // Showing when the first frame is ready creates nothing if there is no window, and for a hidden
  // one it leaves out MarkActive and Place and redraws only if no redraw is pending.
  const Case cases[] = {
      {"no window yet", ShowMode::Activate, none, {{MarkActive}, {Create}}},
      {"no window, shown when ready", ShowMode::WhenFirstFrameReady, none, {}},
      {"hidden, shown quietly",
       ShowMode::Quiet,
       hidden,
       {{MarkActive},
        {TellNotVisible},
        {Place},
        {MakeVisible},
        {MarkRepaint},
        {MarkShown, true},
        {ScheduleTimers},
        {ResetPresents},
        {Redraw}}},
      {"hidden, activated",
       ShowMode::Activate,
       hidden,
       {{MarkActive},
        {TellNotVisible},
        {Place},
        {MakeVisible},
        {MarkRepaint},
        {MarkShown, true},
        {ScheduleTimers},
        {ResetPresents},
        {Focus},
        {Redraw}}},
      {"shown, activated",
       ShowMode::Activate,
       shown,
       {{MarkActive},
        {Place},
        {MarkShown, true},
        {ScheduleTimers},
        {ResetPresents},
        {Focus},
        {Redraw}}},
      {"covered, shown quietly",
       ShowMode::Quiet,
       covered,
       {{MarkActive},
        {Place},
        {MarkRepaint},
        {MarkShown, true},
        {ScheduleTimers},
        {ResetPresents},
        {Redraw}}},
      {"minimised, activated",
       ShowMode::Activate,
       minimized,
       {{MarkActive},
        {TellNotVisible},
        {Place},
        {Unminimize},
        {MarkRepaint},
        {MarkShown, true},
        {ScheduleTimers},
        {ResetPresents},
        {Focus},
        {Redraw}}},
      {"minimised, shown quietly stays unseen",
       ShowMode::Quiet,
       minimized,
       {{MarkActive}, {Place}, {MarkShown, false}, {ScheduleTimers}, {ResetPresents}, {Redraw}}},
      {"hidden, shown when ready",
       ShowMode::WhenFirstFrameReady,
       hidden,
       {{MakeVisible, true},
        {MarkShown, true},
        {ScheduleTimers},
        {ResetPresents},
        {RedrawUnlessPending}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ensure_window_plan(c.mode, c.window), c.plan) << c.name;
  }
}

}  // namespace
}  // namespace tarn
