// The pointer, wheel, touch and touchpad gestures of a window, handed to
// the runtime's pointer entries, and the cursor the runtime answers with.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/frame/wheel_entries.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/input/host_keys.h"
#include "tarn/runtime/input/key_entry.h"
#include "tarn/runtime/runtime.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host/pointer_units.h"
#include "tarn/window/run_on_runtime.h"
#include "tarn/window/window_cursor_sink.h"

namespace tarn {

namespace {

// The runtime's name of the window system's button.
PointerButton runtime_button(wsys::MouseButton button) {
  switch (button) {
    case wsys::MouseButton::Left:
      return PointerButton::Primary;
    case wsys::MouseButton::Right:
      return PointerButton::Secondary;
    case wsys::MouseButton::Middle:
      return PointerButton::Middle;
    case wsys::MouseButton::Back:
      return PointerButton::Back;
    case wsys::MouseButton::Forward:
      return PointerButton::Forward;
    case wsys::MouseButton::Other:
      return PointerButton::Other;
  }
  return PointerButton::Other;
}

}  // namespace

void AppHost::cursor_moved(wsys::EventLoop& loop, wsys::window_event::CursorMoved at) {
  cursor_ = at;
  if (caption_drag(loop, logical_point(runtime_view(), at))) return;
  std::optional<DragOutRecord> drag_out;
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks& app) {
    runtime.pointer.drag_out_mode = loop.drags_out();
    // The hooks let a press that travels far enough ask its element what
    // it drags out.
    host_pointer_move(runtime, logical_point(runtime, at), input_seconds(loop), &app);
    drag_out = runtime.take_pending_drag_out();
  });
  if (drag_out) start_drag_out(loop, *std::move(drag_out));
  update_cursor(loop);
  (void)sync_caption(loop);
  request_window_redraw(loop);
}

void AppHost::mouse_input(wsys::EventLoop& loop, const wsys::window_event::MouseInput& input) {
  if (input.pressed && input.button == wsys::MouseButton::Left &&
      caption_press(loop, logical_point(runtime_view(), cursor_))) {
    return;
  }
  if (!input.pressed && input.button == wsys::MouseButton::Left && caption_release(loop)) return;
  if (input.button == wsys::MouseButton::Right && caption_menu_click(loop, input.pressed)) return;
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    runtime.pointer.drag_out_mode = loop.drags_out();
    const Point p = logical_point(runtime, cursor_);
    const PointerButton button = runtime_button(input.button);
    if (input.pressed) {
      host_button_press(runtime, p, button, input.other, input_seconds(loop));
      // The modifiers held at a primary press reach the runtime after it,
      // as a modifiers change.
      if (button == PointerButton::Primary) {
        keyboard_state_entry(key_entry_records(runtime),
                             ModifiersChange{modifier_bytes_from(modifiers_)});
      }
    } else {
      host_button_release(runtime, p, button, input_seconds(loop));
    }
  });
  update_cursor(loop);
  (void)sync_caption(loop);
  request_window_redraw(loop);
}

// X11 wheels come in whole or fractional notches (lines); a positive step
// turns toward the start of the content on both axes, so the horizontal
// one, positive to the right, is turned round.
void AppHost::mouse_wheel(wsys::EventLoop& loop, const wsys::window_event::MouseWheel& wheel) {
  const auto* lines = std::get_if<wsys::LineDelta>(&wheel.delta);
  if (lines == nullptr) return;
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    const WheelNotches notches{.dx = -lines->x,
                               .dy = lines->y,
                               .shift = (modifiers_ & wsys::kShift) != 0,
                               .ctrl = (modifiers_ & wsys::kControl) != 0};
    host_wheel_notches(runtime, logical_point(runtime, cursor_), notches, input_seconds(loop));
  });
  request_window_redraw(loop);
}

void AppHost::cursor_left(wsys::EventLoop& loop) {
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    host_pointer_left(runtime, input_seconds(loop));
  });
  update_cursor(loop);
  (void)sync_caption(loop);
  request_window_redraw(loop);
}

// The window system's phases are the runtime's: a cancelled contact stays
// cancelled.
static_assert(static_cast<int>(wsys::TouchPhase::Cancelled) ==
              static_cast<int>(TouchPhase::Cancelled));

void AppHost::touch(wsys::EventLoop& loop, const wsys::window_event::Touch& touch) {
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    host_touch(runtime, touch.finger, static_cast<TouchPhase>(touch.phase),
               logical_point(runtime, {touch.x, touch.y}), input_seconds(loop));
  });
  request_window_redraw(loop);
}

namespace {

// A touchpad gesture's phase as the runtime counts it: begin, update, and
// an end that also stands for a cancel.
std::uint32_t gesture_phase(wsys::TouchPhase phase) {
  switch (phase) {
    case wsys::TouchPhase::Started:
      return 0;
    case wsys::TouchPhase::Moved:
      return 1;
    case wsys::TouchPhase::Ended:
    case wsys::TouchPhase::Cancelled:
      break;
  }
  return 2;
}

}  // namespace

// A gesture acts where the pointer is; with no pointer in the window it
// is dropped.
void AppHost::gesture(wsys::EventLoop& loop, GestureKind kind, float amount,
                      wsys::TouchPhase phase) {
  const bool at_pointer = run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    const std::optional<Point> at = runtime.pointer.state.position;
    if (!at) return false;
    const std::array<float, 3> values = kind == GestureKind::SmartMagnify
                                            ? std::array<float, 3>{at->x, at->y, 0.0f}
                                            : std::array<float, 3>{amount, at->x, at->y};
    (void)queue_gesture(hit_records_of(runtime), runtime.input.input_queue, kind, values,
                        gesture_phase(phase));
    return true;
  });
  if (at_pointer) request_window_redraw(loop);
}

bool AppHost::follows_touch() const {
  return host_follows_touch(runtime_view());
}

void AppHost::update_cursor(wsys::EventLoop& loop) {
  if (!window_) return;
  const Runtime& runtime = runtime_view();
  WindowCursorSink sink(loop, window_->id);
  apply_os_cursor(window_->cursor, cursors_, sink, host_cursor(runtime),
                  runtime.pointer.state.position.has_value(),
                  static_cast<float>(loop.scale_factor(window_->id)));
}

}  // namespace tarn
