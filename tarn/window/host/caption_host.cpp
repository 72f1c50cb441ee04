// The caption strip of a window that draws its own frame: presses that
// move or maximise the window, the window menu, and the caption's
// metrics in the runtime.
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "tarn/runtime/frame/caption_sync.h"
#include "tarn/runtime/runtime.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host/pointer_units.h"
#include "tarn/window/run_on_runtime.h"
#include "tarn/window/window_menu.h"

namespace tarn {

// While a pop-up menu shows, every press is the menu's: one outside it,
// on the caption strip too, closes it.
bool AppHost::on_caption_strip(Point p) const {
  return window_ && spec_.custom_frame && !popups_.current && press_moves_window(runtime_view(), p);
}

bool AppHost::caption_press(wsys::EventLoop& loop, Point p) {
  if (!on_caption_strip(p)) return false;
  const PressTrackerInput press{PressInput::CaptionPress, true, input_seconds(loop), p,
                                runtime_view().pointer.state.double_click_interval};
  if (pointer_button_update(caption_presses_, press) == PressTrackerResult::Multi) {
    caption_drag_from_.reset();
    loop.set_maximized(window_->id, !loop.is_maximized(window_->id));
  } else {
    caption_drag_from_ = p;
  }
  return true;
}

// How far, in logical pixels, a caption press may wander and still be a
// click, as far as window managers' own title bars allow.
constexpr float kCaptionDragThreshold = 4.0f;

// A caption press moves the window once the pointer leaves its reach.
bool AppHost::caption_drag(wsys::EventLoop& loop, Point p) {
  if (!caption_drag_from_ || !window_) return false;
  const float dx = p.x - caption_drag_from_->x;
  const float dy = p.y - caption_drag_from_->y;
  if (dx * dx + dy * dy <= kCaptionDragThreshold * kCaptionDragThreshold) return true;
  caption_drag_from_.reset();
  caption_moving_ = true;
  loop.drag_move(window_->id);
  return true;
}

// The release of a caption press: a click ends here; a move the window
// manager has not taken over yet is called off, so that none runs on
// after the button is up.
bool AppHost::caption_release(wsys::EventLoop& loop) {
  const bool pending = caption_drag_from_.has_value();
  caption_drag_from_.reset();
  if (std::exchange(caption_moving_, false) && window_) {
    loop.cancel_drag_move(window_->id);
    return true;
  }
  return pending;
}

// A secondary click on the caption strip opens the window menu where it
// is let go; neither half reaches the view.
bool AppHost::caption_menu_click(wsys::EventLoop& loop, bool pressed) {
  const Point p = logical_point(runtime_view(), cursor_);
  if (pressed) {
    caption_menu_pressed_ = on_caption_strip(p);
    return caption_menu_pressed_;
  }
  if (!std::exchange(caption_menu_pressed_, false)) return false;
  show_window_menu_at(loop, p);
  return true;
}

void AppHost::show_window_menu_at(wsys::EventLoop& loop, std::optional<Point> at) {
  if (!window_) return;
  const Runtime& runtime = runtime_view();
  const Point p = at.value_or(Point{0.0f, runtime.window.caption_insets.height});
  const float scale = runtime.metrics.scale_factor;
  const wsys::PhysicalPosition pixels{static_cast<std::int32_t>(std::lround(p.x * scale)),
                                      static_cast<std::int32_t>(std::lround(p.y * scale))};
  if (loop.show_window_menu(window_->id, pixels)) return;
  // The window manager has none: the window shows its own, in the next
  // pump of its pop-up menus.
  const bool maximised = loop.is_maximized(window_->id);
  run_on_runtime(*hooks_, [&](Runtime& rt, AppHooks&) {
    rt.window.popup_menus.waiting.push_back(
        window_menu_request(p.x, p.y, maximised, spec_.resizable, keyboard_grab_));
  });
  request_window_redraw(loop);
}

bool AppHost::sync_caption(wsys::EventLoop& loop) {
  if (!window_) return false;
  return sync_caption_with(NativeCaption{loop.is_maximized(window_->id), true, spec_.resizable,
                                         !loop.is_fullscreen(window_->id)});
}

bool AppHost::sync_caption_with(NativeCaption native) {
  bool changed = false;
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    const std::optional<float> height =
        spec_.custom_frame ? std::optional<float>(spec_.custom_frame->caption_height)
                           : std::nullopt;
    changed = sync_caption_metrics(runtime, height, native);
  });
  return changed;
}

}  // namespace tarn
