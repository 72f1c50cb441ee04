#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/wsys/event_loop.h"

namespace wsys {

// A picture cursor as the headless back end builds it: its pixels.
struct HeadlessCustomCursor : CustomCursor {
  explicit HeadlessCustomCursor(CursorPixels p) : pixels(std::move(p)) {}
  CursorPixels pixels;
};
using HeadlessCursor = std::variant<SystemCursor, std::shared_ptr<const HeadlessCustomCursor>>;

// A window as the headless back end keeps it: what was asked of it.
struct HeadlessWindow {
  WindowAttributes attributes;
  PhysicalSize size;
  PhysicalPosition position;
  bool visible = false;
  bool minimized = false;
  // What the window system answers when asked whether it is covered.
  bool covered = false;
  // The times the window was asked to minimise.
  std::uint32_t minimize_requests = 0;
  bool maximized = false;
  bool fullscreen = false;
  // Moves handed to the window manager, and those called off.
  std::uint32_t drag_moves = 0;
  std::uint32_t cancelled_moves = 0;
  // Keyboard moves and resizes handed to the window manager, in order.
  std::vector<KeyboardMoveResize> keyboard_grabs;
  std::optional<double> resize_border;
  // The window manager's window menus shown, at their client points.
  std::vector<PhysicalPosition> window_menus;
  // Every window starts with its input method on, as SDL's do.
  bool ime_allowed = true;
  std::optional<std::pair<PhysicalPosition, PhysicalSize>> ime_area;
  bool focused = false;
  bool destroyed = false;
  WindowLevel level = WindowLevel::Normal;
  std::string title;
  std::uint32_t redraw_requests = 0;
  bool exposed = false;
  // Every box a CPU bitmap copied into the window while it showed.
  std::vector<PixelBox> copies;
  // The cursors set on the window, in order.
  std::vector<HeadlessCursor> cursors;
};

// An event loop without a window system, for tests: the test scripts the
// window events, the monitors and the clock. The clock moves only when the
// script advances it or the loop waits until a deadline, which it reaches
// at once. Never touches SDL or X11.
class HeadlessLoop final : public EventLoop {
 public:
  struct WindowStep {
    WindowId id;
    WindowEvent event;
  };
  struct AdvanceStep {
    std::chrono::nanoseconds by;
  };
  // Runs inside a turn, on the loop's thread.
  struct CallStep {
    std::function<void(HeadlessLoop&)> call;
  };
  // Waits, in real time and at most `limit`, until a user event arrives.
  struct AwaitUserStep {
    std::chrono::milliseconds limit;
  };
  using Step = std::variant<WindowStep, AdvanceStep, CallStep, AwaitUserStep>;

  HeadlessLoop();
  ~HeadlessLoop() override;

  // Script: each step is one turn's event, in order.
  void push(Step step) { script_.push_back(std::move(step)); }
  void push_window_event(WindowId id, WindowEvent event) { push(WindowStep{id, std::move(event)}); }
  void set_monitors(std::vector<Monitor> monitors) { monitors_ = std::move(monitors); }
  void set_scale(double scale) { scale_ = scale; }
  void set_double_click_time(std::chrono::milliseconds time) { double_click_ = time; }
  void set_system_theme_is_dark(std::optional<bool> dark) { dark_theme_ = dark; }
  // How long a loop that waits without a deadline and has no script left
  // waits for a user event before `run` gives up.
  void set_idle_limit(std::chrono::milliseconds limit) { idle_limit_ = limit; }
  void set_turn_limit(std::uint64_t turns) { turn_limit_ = turns; }
  // The window manager offers a window menu of its own.
  void offer_window_menu(bool offered) { window_menu_offered_ = offered; }
  void fail_window_creation(std::string reason) { create_failure_ = std::move(reason); }
  // Windows are made at this size and scale from now on, whatever their
  // attributes said: a window manager's rule, a monitor of another scale.
  void make_windows_as(NewWindowMetrics made) { made_as_ = made; }
  // CPU bitmaps of more bytes than this cannot be made.
  void limit_cpu_bitmaps(std::uint64_t bytes) { bitmap_limit_ = bytes; }
  // Copies of CPU bitmaps reach no window while set.
  void fail_copies(bool fail) { fail_copies_ = fail; }
  void set_input_pending(bool pending) { input_pending_ = pending; }
  // The window system asks for the window to be painted again.
  void expose(WindowId id);
  // What the window system answers from now on when asked whether the
  // window is covered.
  void set_covered(WindowId id, bool covered);
  void advance(std::chrono::nanoseconds by) { clock_ += by; }

  [[nodiscard]] const HeadlessWindow* window(WindowId id) const;
  [[nodiscard]] const std::map<std::uint64_t, HeadlessWindow>& windows() const { return windows_; }
  [[nodiscard]] std::uint64_t turns() const { return turns_; }
  [[nodiscard]] const ControlFlow& control_flow() const { return flow_; }
  // The control flow of every finished turn, in order.
  [[nodiscard]] const std::vector<ControlFlow>& waits() const { return waits_; }

  base::Result<void> run(LoopHandler& handler) override;
  [[nodiscard]] Instant now() const override { return clock_; }
  void set_control_flow(ControlFlow flow) override { flow_ = flow; }
  void exit() override { exit_requested_ = true; }
  [[nodiscard]] bool exiting() const override { return exit_requested_; }
  [[nodiscard]] Proxy proxy() override { return Proxy(queue_); }
  [[nodiscard]] std::vector<Monitor> monitors() override { return monitors_; }
  [[nodiscard]] std::optional<Monitor> primary_monitor() override;
  [[nodiscard]] std::chrono::milliseconds double_click_time() override { return double_click_; }
  [[nodiscard]] std::optional<bool> system_theme_is_dark() override {
    ++theme_reads_;
    return dark_theme_;
  }
  // How often the system theme was asked for.
  [[nodiscard]] std::uint64_t theme_reads() const { return theme_reads_; }

  [[nodiscard]] std::optional<NewWindowMetrics> new_window_metrics(
      const WindowAttributes& attributes) override;
  base::Result<WindowId> create_window(const WindowAttributes& attributes) override;
  void destroy_window(WindowId id) override;
  void set_visible(WindowId id, bool visible) override;
  void set_minimized(WindowId id, bool minimized) override;
  [[nodiscard]] bool is_minimized(WindowId id) override;
  [[nodiscard]] bool is_covered(WindowId id) override;
  void set_maximized(WindowId id, bool maximized) override;
  [[nodiscard]] bool is_maximized(WindowId id) override;
  void set_fullscreen(WindowId id, bool fullscreen) override;
  [[nodiscard]] bool is_fullscreen(WindowId id) override;
  void drag_move(WindowId id) override;
  void cancel_drag_move(WindowId id) override;
  void keyboard_move_resize(WindowId id, KeyboardMoveResize kind) override;
  void set_resize_border(WindowId id, double width) override;
  bool show_window_menu(WindowId id, PhysicalPosition at) override;
  void focus_window(WindowId id) override;
  void set_title(WindowId id, std::string_view title) override;
  void set_level(WindowId id, WindowLevel level) override;
  void set_outer_position(WindowId id, PhysicalPosition position) override;
  void set_inner_size(WindowId id, PhysicalSize size) override;
  [[nodiscard]] std::optional<PhysicalSize> inner_size(WindowId id) override;
  [[nodiscard]] std::optional<PhysicalPosition> inner_position(WindowId id) override;
  [[nodiscard]] double scale_factor(WindowId id) override;
  void request_redraw(WindowId id) override;
  [[nodiscard]] bool take_exposed(WindowId id) override;
  [[nodiscard]] std::optional<Monitor> window_monitor(WindowId id) override;
  // The bitmap records its copies in the window; the loop must outlive it.
  [[nodiscard]] base::Result<std::unique_ptr<CpuBitmap>> create_cpu_bitmap(
      WindowId id, PhysicalSize size) override;
  void set_ime_allowed(WindowId id, bool allowed) override;
  void set_ime_cursor_area(WindowId id, PhysicalPosition position, PhysicalSize size) override;
  [[nodiscard]] bool input_pending() override { return input_pending_; }

  void set_system_cursor(WindowId id, SystemCursor cursor) override;
  void set_custom_cursor(WindowId id, const CustomCursorHandle& cursor) override;
  [[nodiscard]] base::Result<CustomCursorHandle> create_custom_cursor(
      const CursorPixels& pixels) override;

  // A bitmap's copy into the window: recorded while the window shows.
  bool copy_into(WindowId id, PixelBox box);

 private:
  HeadlessWindow* live(WindowId id);
  void run_step(LoopHandler& handler, Step step);
  void deliver_user_events(LoopHandler& handler);
  void deliver_redraws(LoopHandler& handler);
  bool wait_for_user_event(std::chrono::milliseconds limit);
  // The cause of the next turn, or none when the script ran out while the
  // loop waited for ever.
  std::optional<StartCause> wait(Instant start);

  std::deque<Step> script_;
  std::vector<Monitor> monitors_;
  double scale_ = 1.0;
  std::optional<NewWindowMetrics> made_as_;
  bool window_menu_offered_ = false;
  std::chrono::milliseconds double_click_{400};
  std::optional<bool> dark_theme_;
  std::uint64_t theme_reads_ = 0;
  std::chrono::milliseconds idle_limit_{0};
  std::uint64_t turn_limit_ = 100'000;
  std::optional<std::string> create_failure_;
  std::optional<std::uint64_t> bitmap_limit_;
  bool fail_copies_ = false;
  bool input_pending_ = false;
  Instant clock_;
  ControlFlow flow_ = ControlFlowWait{};
  std::vector<ControlFlow> waits_;
  bool exit_requested_ = false;
  std::uint64_t turns_ = 0;
  std::uint64_t next_window_ = 1;
  std::map<std::uint64_t, HeadlessWindow> windows_;
  std::vector<WindowId> redraws_;

  // The wake from other threads, shared with the queue's signal so that a
  // sender finishing after the loop is gone touches nothing of it.
  struct Wake {
    std::mutex mutex;
    std::condition_variable signal;
    bool woken = false;
  };
  std::shared_ptr<Wake> wake_ = std::make_shared<Wake>();
  std::shared_ptr<UserQueue> queue_;
};

}  // namespace wsys
