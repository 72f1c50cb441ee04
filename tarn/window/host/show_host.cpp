// Whether a window shows: made or shown by its plan, cloaked until its
// first frame is in, hidden, and a minimise held while it does not show.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

#include "tarn-core/trace.h"
#include "tarn/runtime/runtime.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host/ensure_plan.h"
#include "tarn/window/host/map_after_first_frame.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {

namespace {

// The process-wide count of hides; a larger value is a later hide.
std::atomic<std::uint64_t> hide_count{0};

}  // namespace

void AppHost::ensure_window(wsys::EventLoop& loop, bool activate) {
  if (state_ == host::WindowState::Closed) return;
  const WindowCondition condition{window_.has_value(), state_ == host::WindowState::Shown,
                                  view_flags_ != 0, window_ && loop.is_minimized(window_->id)};
  const ShowMode mode = activate ? ShowMode::Activate : ShowMode::Quiet;
  for (const PlanStep& step : ensure_window_plan(mode, condition))
    run_ensure_step(loop, step, activate);
}

void AppHost::run_ensure_step(wsys::EventLoop& loop, PlanStep step, bool activate) {
  switch (step.step) {
    case EnsureStep::MarkActive:
      run_on_runtime(*hooks_, [](Runtime& rt, AppHooks&) {
        if (rt.window.accents == kAccentColors) return;
        rt.window.accents = kAccentColors;
        rt.commit.dirty = 1;
      });
      break;
    case EnsureStep::TellNotVisible:
      run_on_runtime(*hooks_, [](Runtime& rt, AppHooks& app) { rt.run_host_hook(app, false); });
      break;
    case EnsureStep::Place:
      apply_placement(loop);
      break;
    // The present counters are the GPU window's.
    case EnsureStep::ResetPresents:
      break;
    case EnsureStep::Create:
      report_create_failure(loop, activate);
      break;
    case EnsureStep::MakeVisible:
      make_visible(loop, activate);
      if (step.arg && window_->mapped) loop.focus_window(window_->id);
      break;
    case EnsureStep::Unminimize:
      loop.set_minimized(window_->id, false);
      break;
    case EnsureStep::MarkRepaint:
      frame_pending_ = true;
      break;
    case EnsureStep::MarkShown:
      state_ = host::WindowState::Shown;
      view_flags_ = 0;
      run_on_runtime(*hooks_, [&](Runtime& rt, AppHooks& app) { rt.run_host_hook(app, step.arg); });
      break;
    case EnsureStep::ScheduleTimers:
      run_on_runtime(*hooks_, [](Runtime& rt, AppHooks&) { rt.hold_or_schedule_timers(false); });
      break;
    case EnsureStep::Focus:
      if (window_->mapped) loop.focus_window(window_->id);
      break;
    case EnsureStep::Redraw:
      request_window_redraw(loop);
      break;
    case EnsureStep::RedrawUnlessPending:
      if (!frame_pending_) request_window_redraw(loop);
      break;
  }
}

void AppHost::report_create_failure(wsys::EventLoop& loop, bool activate) {
  if (auto made = create_window(loop, activate); !made) {
    std::fprintf(stderr, "tarn: could not create the window %s\n", made.error().c_str());
  }
}

// Shown again: the window takes a whole copy of the next frame, and maps
// once it is in.
void AppHost::make_visible(wsys::EventLoop& loop, bool activate) {
  if (window_->cpu && window_->cpu->copy_state == CopyState::Whole) {
    window_->cpu->copy_state = CopyState::WaitsWhole;
  }
  if (window_->cpu && window_->cpu->show_pending != ShowPending::Shown) {
    window_->cpu->show_pending = activate ? ShowPending::Activate : ShowPending::Quiet;
  } else {
    map_window(loop);
  }
}

void AppHost::map_window(wsys::EventLoop& loop) {
  if (!window_ || window_->mapped) return;
  // SDL returns once the server reports the window mapped: a copy before
  // that would be dropped.
  loop.set_visible(window_->id, true);
  window_->mapped = true;
  shown_once_ = true;
  apply_held_minimise(loop);
}

void AppHost::cloak_event(wsys::EventLoop& loop, const CloakInput& input) {
  if (!window_) return;
  const CloakAction action = uncloak_window(window_->pacing.cloak, window_->mapped, input);
  if (action.map) map_window(loop);
  if (action.uncloaked) trace_mark("window.uncloaked");
  if (action.activate) {
    loop.focus_window(window_->id);
    trace_mark("window.activated");
  }
}

void AppHost::hide_window(wsys::EventLoop& loop) {
  trim_gpu_memory(loop, TrimKind::Now);
  if (!window_ || state_ == host::WindowState::Closed) return;
  drop_pending_minimise();
  make_invisible(loop);
  state_ = host::WindowState::Hidden;
  close_file_dialogs();
  hidden_order_ = ++hide_count;
}

// A window that hides or closes is not minimised afterwards.
void AppHost::drop_pending_minimise() {
  run_on_runtime(*hooks_, [](Runtime& rt, AppHooks&) { rt.window.minimize_request.reset(); });
}

void AppHost::apply_held_minimise(wsys::EventLoop& loop) {
  if (!on_screen() || spec_.borderless) return;
  const bool held = run_on_runtime(*hooks_, [](Runtime& rt, AppHooks&) {
    return std::exchange(rt.window.minimize_request, std::nullopt).has_value();
  });
  if (held) loop.set_minimized(window_->id, true);
}

}  // namespace tarn
