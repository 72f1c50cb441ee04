#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "platform/wsys/cpu_bitmap.h"
#include "platform/wsys/cursor.h"
#include "platform/wsys/drag_out.h"
#include "platform/wsys/events.h"
#include "platform/wsys/geometry.h"
#include "platform/wsys/monitor.h"
#include "platform/wsys/native_window.h"
#include "platform/wsys/proxy.h"

namespace wsys {

// How the loop waits once a turn is over.
struct ControlFlowPoll {};
struct ControlFlowWait {};
struct ControlFlowWaitUntil {
  Instant deadline;
};
using ControlFlow = std::variant<ControlFlowPoll, ControlFlowWait, ControlFlowWaitUntil>;

class EventLoop;

// What the window manager does with the keyboard once it has the window.
enum class KeyboardMoveResize : std::uint8_t { Move, Size };

// Receives every event of a running loop, on the loop's thread.
class LoopHandler {
 public:
  virtual ~LoopHandler() = default;
  virtual void on_event(EventLoop& loop, LoopEvent event) = 0;
};

// The window-system event loop of the main thread and the window
// operations a handler may call while it runs. One back end drives real
// windows, the other plays a test's script.
class EventLoop {
 public:
  virtual ~EventLoop() = default;

  // Runs until the handler asks to exit; a turn starts with new events,
  // then window and user events, then about to wait. Ends with the exiting
  // event.
  virtual base::Result<void> run(LoopHandler& handler) = 0;

  // The loop's clock: the monotonic clock, or a test's.
  [[nodiscard]] virtual Instant now() const = 0;
  virtual void set_control_flow(ControlFlow flow) = 0;
  virtual void exit() = 0;
  [[nodiscard]] virtual bool exiting() const = 0;
  [[nodiscard]] virtual Proxy proxy() = 0;

  [[nodiscard]] virtual std::vector<Monitor> monitors() = 0;
  [[nodiscard]] virtual std::optional<Monitor> primary_monitor() = 0;
  // The longest time between the two clicks of a double click.
  [[nodiscard]] virtual std::chrono::milliseconds double_click_time() = 0;
  // Whether the desktop's theme is dark; none when the desktop names no
  // theme. A change arrives as a theme-changed window event.
  [[nodiscard]] virtual std::optional<bool> system_theme_is_dark() = 0;
  // The desktop's theme by name, and its wish for reduced motion; none
  // without a settings manager.
  struct DesktopLook {
    std::string theme_name;
    bool animations_off = false;
    friend bool operator==(const DesktopLook&, const DesktopLook&) = default;
  };
  [[nodiscard]] virtual std::optional<DesktopLook> desktop_look() { return std::nullopt; }

  // The size and scale a window made now from `attributes` would start
  // with, known before it is made (its first frame is laid out at them
  // while the window system makes it); none when the loop cannot tell.
  [[nodiscard]] virtual std::optional<NewWindowMetrics> new_window_metrics(
      const WindowAttributes&) {
    return std::nullopt;
  }
  virtual base::Result<WindowId> create_window(const WindowAttributes& attributes) = 0;
  virtual void destroy_window(WindowId id) = 0;
  virtual void set_visible(WindowId id, bool visible) = 0;
  virtual void set_minimized(WindowId id, bool minimized) = 0;
  [[nodiscard]] virtual bool is_minimized(WindowId id) = 0;
  // Whether nothing of the window can be seen: not viewable, hidden by the
  // window manager, or under opaque windows above it.
  [[nodiscard]] virtual bool is_covered(WindowId id) = 0;
  virtual void set_maximized(WindowId id, bool maximized) = 0;
  [[nodiscard]] virtual bool is_maximized(WindowId id) = 0;
  // Full screen is borderless, over the monitor the window is on.
  virtual void set_fullscreen(WindowId id, bool fullscreen) = 0;
  [[nodiscard]] virtual bool is_fullscreen(WindowId id) = 0;
  // Hands the primary button's press to the window manager, which moves
  // the window with the pointer until the button is released.
  virtual void drag_move(WindowId id) = 0;
  // Calls off a move handed over by `drag_move` that the window manager
  // may not have taken up before the button came up.
  virtual void cancel_drag_move(WindowId id) = 0;
  // Hands the window to the window manager, which moves or resizes it with
  // the arrow keys until Enter or Escape.
  virtual void keyboard_move_resize(WindowId id, KeyboardMoveResize kind) = 0;
  // A window without the system frame, whose caption the application
  // draws, keeps its four edges for resizing, `width` logical pixels wide,
  // while it is not maximised.
  virtual void set_resize_border(WindowId id, double width) = 0;
  // Asks the window manager to show its menu of the window (restore, move,
  // size, …) at the client point; false when it offers none.
  virtual bool show_window_menu(WindowId id, PhysicalPosition at) = 0;
  virtual void focus_window(WindowId id) = 0;
  virtual void set_title(WindowId id, std::string_view title) = 0;
  virtual void set_level(WindowId id, WindowLevel level) = 0;
  virtual void set_outer_position(WindowId id, PhysicalPosition position) = 0;
  virtual void set_inner_size(WindowId id, PhysicalSize size) = 0;
  [[nodiscard]] virtual std::optional<PhysicalSize> inner_size(WindowId id) = 0;
  // The client area's top-left corner on the screen.
  [[nodiscard]] virtual std::optional<PhysicalPosition> inner_position(WindowId id) = 0;
  [[nodiscard]] virtual double scale_factor(WindowId id) = 0;
  // The window gets a redraw-requested event before the turn's about to
  // wait; requests within one turn give one event.
  virtual void request_redraw(WindowId id) = 0;
  // Whether the window system asked for part of the window to be painted
  // again since the last call; the call clears the mark.
  [[nodiscard]] virtual bool take_exposed(WindowId id) = 0;
  // The monitor the window is on; none when the window system cannot say.
  [[nodiscard]] virtual std::optional<Monitor> window_monitor(WindowId id) = 0;
  // Pixels the window's CPU frames are painted into and copied from, of
  // the given size; fails with the reason.
  [[nodiscard]] virtual base::Result<std::unique_ptr<CpuBitmap>> create_cpu_bitmap(
      WindowId id, PhysicalSize size) = 0;
  // Memory for the next window's CPU bitmap, made before the window is so
  // that its pages can be touched meanwhile: rows of four bytes a pixel,
  // at least `size` and as large as the screen. The next `create_cpu_bitmap`
  // takes it when it fits and lets it go otherwise; nothing may touch it
  // from then on. None when the loop cannot make a bitmap ahead.
  [[nodiscard]] virtual std::optional<ReservedPixels> reserve_cpu_bitmap(PhysicalSize) {
    return std::nullopt;
  }
  // The window as a GPU surface names it; none for a window the GPU cannot
  // present to (a scripted one, or one that is gone).
  [[nodiscard]] virtual std::optional<NativeWindow> native_window(WindowId) { return std::nullopt; }
  // The display the loop's windows will be on, as their native windows
  // name it, known before any is made; none without one.
  [[nodiscard]] virtual std::optional<std::string> display_name() { return std::nullopt; }
  // Whether the window takes typed text through the input method; a window
  // starts with it on. Off, keys come without their text.
  virtual void set_ime_allowed(WindowId id, bool allowed) = 0;
  // Where the input method places its windows: the caret's box in the
  // window, physical pixels.
  virtual void set_ime_cursor_area(WindowId id, PhysicalPosition position, PhysicalSize size) = 0;
  // Whether key or mouse input waits to be delivered; it stays queued.
  [[nodiscard]] virtual bool input_pending() = 0;
  // Whether the window is a real one of the desktop that assistive
  // technology can reach; scripted windows are not.
  [[nodiscard]] virtual bool reachable_by_assistive_technology(WindowId) { return false; }

  // Whether the loop runs drags out of its windows into other programs.
  [[nodiscard]] virtual bool drags_out() const { return false; }
  // Runs a drag out of the window, with the left button held, from the
  // loop's next turn; a drag armed before it started is cancelled. `done`
  // hears how it ended exactly once: at once `Cancelled` when the loop
  // runs no drags or one runs already.
  virtual void start_drag_out(WindowId, DragOut, DragOutDone done) { done(DragOutEnd::Cancelled); }

  // The cursor the window shows while the pointer is over it.
  virtual void set_system_cursor(WindowId id, SystemCursor cursor) = 0;
  virtual void set_custom_cursor(WindowId id, const CustomCursorHandle& cursor) = 0;
  // Fails with the window system's reason.
  [[nodiscard]] virtual base::Result<CustomCursorHandle> create_custom_cursor(
      const CursorPixels& pixels) = 0;
};

}  // namespace wsys
