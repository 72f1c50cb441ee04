/*
 * Runs an event loop in memory, so that a test decides which events arrive and what time it is.
 * Each turn delivers the queued user events, at most one scripted step and the requested redraws,
 * then tells the handler it is about to wait. The window setters look up a live record, ignore
 * unknown or destroyed ids, and store or count what was asked so the test can read it later. A
 * sender on another thread reaches only the user queue and the wake flag; everything else is used
 * without a lock.
 */
#include "platform/wsys/headless.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/overload.h"

namespace wsys {

namespace {

// A CPU bitmap in plain memory whose copies the loop records.
class HeadlessBitmap final : public CpuBitmap {
 public:
  HeadlessBitmap(HeadlessLoop& loop, WindowId id, PhysicalSize size)
      : loop_(&loop), id_(id), memory_(std::size_t{size.width} * size.height * 4) {
    // Rows are packed at four bytes a pixel: a width of 100 gives a stride of 400. The base is
    // handed a raw pointer, so memory_ must not be resized afterwards.
    set_pixels(memory_.data(), size.width, size.height, std::uint64_t{size.width} * 4);
  }
  bool copy_to_window(PixelBox box) override {
    return loop_ != nullptr && loop_->copy_into(id_, box);
  }
  [[nodiscard]] bool shared() const override { return false; }
  // From here on copy_to_window answers false without touching the loop; the pixels stay.
  void release_window_side() override { loop_ = nullptr; }

 private:
  HeadlessLoop* loop_;
  WindowId id_;
  std::vector<std::uint8_t> memory_;
};

}  // namespace

HeadlessLoop::HeadlessLoop() : clock_(std::chrono::steady_clock::now()) {
  queue_ = std::make_shared<UserQueue>([wake = wake_] {
    {
      const std::lock_guard lock(wake->mutex);
      // Set under the mutex, so a waiter that has just found the flag clear cannot miss the
      // notification before it sleeps.
      wake->woken = true;
    }
    wake->signal.notify_all();
  });
}

HeadlessLoop::~HeadlessLoop() {
  // Proxies share the queue and may outlive the loop; closing it makes their later sends answer
  // false.
  queue_->close();
}

std::optional<Monitor> HeadlessLoop::primary_monitor() {
  for (const Monitor& monitor : monitors_) {
    if (monitor.primary) return monitor;
  }
  return std::nullopt;
}

// Finds destroyed windows too, so a test can still read their record; live() is the lookup that
// leaves them out.
const HeadlessWindow* HeadlessLoop::window(WindowId id) const {
  const auto found = windows_.find(id.value);
  return found == windows_.end() ? nullptr : &found->second;
}

HeadlessWindow* HeadlessLoop::live(WindowId id) {
  const auto found = windows_.find(id.value);
  if (found == windows_.end() || found->second.destroyed) return nullptr;
  return &found->second;
}

// Logical sizes are multiplied by the scale and rounded: 100.5 at scale 1.5 is 150.75, so 151.
// Physical sizes are only rounded. The override of make_windows_as plays no part here.
std::optional<NewWindowMetrics> HeadlessLoop::new_window_metrics(
    const WindowAttributes& attributes) {
  const double factor = attributes.inner_size.physical ? 1.0 : scale_;
  return NewWindowMetrics{
      PhysicalSize{static_cast<std::uint32_t>(std::lround(attributes.inner_size.width * factor)),
                   static_cast<std::uint32_t>(std::lround(attributes.inner_size.height * factor))},
      scale_};
}

base::Result<WindowId> HeadlessLoop::create_window(const WindowAttributes& attributes) {
  // The failure is not cleared, so each later creation fails as well.
  if (create_failure_) return base::err(*create_failure_);
  HeadlessWindow window;
  window.attributes = attributes;
  // The scale belongs to the whole loop: a forced one also changes what scale_factor answers for
  // windows made earlier.
  if (made_as_) scale_ = made_as_->scale;
  window.size = made_as_ ? made_as_->size : new_window_metrics(attributes)->size;
  window.position = attributes.position.value_or(PhysicalPosition{});
  window.visible = attributes.visible;
  window.focused = attributes.visible && !attributes.inactive;
  window.level = attributes.level;
  window.title = attributes.title;
  const WindowId id{next_window_++};
  windows_.emplace(id.value, std::move(window));
  return id;
}

// The record stays in the map, marked destroyed, and its id is not given out again. A redraw still
// queued for it is dropped.
void HeadlessLoop::destroy_window(WindowId id) {
  if (HeadlessWindow* window = live(id)) {
    window->destroyed = true;
    window->visible = false;
  }
  std::erase(redraws_, id);
}

void HeadlessLoop::set_visible(WindowId id, bool visible) {
  if (HeadlessWindow* window = live(id)) window->visible = visible;
}

void HeadlessLoop::set_minimized(WindowId id, bool minimized) {
  HeadlessWindow* window = live(id);
  if (window == nullptr) return;
  window->minimized = minimized;
  // Restoring is not counted, while a repeated request to minimise is.
  if (minimized) ++window->minimize_requests;
}

bool HeadlessLoop::is_minimized(WindowId id) {
  const HeadlessWindow* window = live(id);
  return window != nullptr && window->minimized;
}

void HeadlessLoop::set_covered(WindowId id, bool covered) {
  if (HeadlessWindow* window = live(id)) window->covered = covered;
}

bool HeadlessLoop::is_covered(WindowId id) {
  const HeadlessWindow* window = live(id);
  return window != nullptr && window->covered;
}

void HeadlessLoop::set_maximized(WindowId id, bool maximized) {
  if (HeadlessWindow* window = live(id)) window->maximized = maximized;
}

bool HeadlessLoop::is_maximized(WindowId id) {
  const HeadlessWindow* window = live(id);
  return window != nullptr && window->maximized;
}

void HeadlessLoop::set_fullscreen(WindowId id, bool fullscreen) {
  if (HeadlessWindow* window = live(id)) window->fullscreen = fullscreen;
}

bool HeadlessLoop::is_fullscreen(WindowId id) {
  const HeadlessWindow* window = live(id);
  return window != nullptr && window->fullscreen;
}

void HeadlessLoop::drag_move(WindowId id) {
  if (HeadlessWindow* window = live(id)) ++window->drag_moves;
}

void HeadlessLoop::cancel_drag_move(WindowId id) {
  if (HeadlessWindow* window = live(id)) ++window->cancelled_moves;
}

void HeadlessLoop::keyboard_move_resize(WindowId id, KeyboardMoveResize kind) {
  if (HeadlessWindow* window = live(id)) window->keyboard_grabs.push_back(kind);
}

void HeadlessLoop::set_resize_border(WindowId id, double width) {
  if (HeadlessWindow* window = live(id)) window->resize_border = width;
}

bool HeadlessLoop::show_window_menu(WindowId id, PhysicalPosition at) {
  HeadlessWindow* window = live(id);
  if (window == nullptr || !window_menu_offered_) return false;
  window->window_menus.push_back(at);
  return true;
}

void HeadlessLoop::set_ime_allowed(WindowId id, bool allowed) {
  if (HeadlessWindow* window = live(id)) window->ime_allowed = allowed;
}

void HeadlessLoop::set_ime_cursor_area(WindowId id, PhysicalPosition position, PhysicalSize size) {
  if (HeadlessWindow* window = live(id)) window->ime_area = std::pair{position, size};
}

// Visits every window so that at most one keeps the focus. An unknown or destroyed id takes the
// focus from all of them.
void HeadlessLoop::focus_window(WindowId id) {
  for (auto& [key, window] : windows_)
    window.focused = key == id.value && !window.destroyed;
}

void HeadlessLoop::set_title(WindowId id, std::string_view title) {
  if (HeadlessWindow* window = live(id)) window->title = std::string(title);
}

void HeadlessLoop::set_level(WindowId id, WindowLevel level) {
  if (HeadlessWindow* window = live(id)) window->level = level;
}

void HeadlessLoop::set_outer_position(WindowId id, PhysicalPosition position) {
  if (HeadlessWindow* window = live(id)) window->position = position;
}

void HeadlessLoop::set_inner_size(WindowId id, PhysicalSize size) {
  if (HeadlessWindow* window = live(id)) window->size = size;
}

std::optional<PhysicalSize> HeadlessLoop::inner_size(WindowId id) {
  const HeadlessWindow* window = live(id);
  if (window == nullptr) return std::nullopt;
  return window->size;
}

std::optional<PhysicalPosition> HeadlessLoop::inner_position(WindowId id) {
  const HeadlessWindow* window = live(id);
  if (window == nullptr) return std::nullopt;
  return window->position;
}

double HeadlessLoop::scale_factor(WindowId) {
  return scale_;
}

void HeadlessLoop::request_redraw(WindowId id) {
  HeadlessWindow* window = live(id);
  if (window == nullptr) return;
  ++window->redraw_requests;
  // Each request is counted but the id is queued once: three requests before a delivery raise the
  // count by 3 and send one RedrawRequested.
  if (std::find(redraws_.begin(), redraws_.end(), id) == redraws_.end()) redraws_.push_back(id);
}

void HeadlessLoop::expose(WindowId id) {
  if (HeadlessWindow* window = live(id)) window->exposed = true;
}

bool HeadlessLoop::take_exposed(WindowId id) {
  HeadlessWindow* window = live(id);
  // Reading clears the mark, so one or more exposes are answered true once.
  return window != nullptr && std::exchange(window->exposed, false);
}

void HeadlessLoop::set_system_cursor(WindowId id, SystemCursor cursor) {
  if (HeadlessWindow* window = live(id)) window->cursors.emplace_back(cursor);
}

void HeadlessLoop::set_custom_cursor(WindowId id, const CustomCursorHandle& cursor) {
  // A null handle, or a cursor of another type, casts to null and is ignored below.
  auto built = std::dynamic_pointer_cast<const HeadlessCustomCursor>(cursor);
  HeadlessWindow* window = live(id);
  if (window != nullptr && built) window->cursors.emplace_back(std::move(built));
}

base::Result<CustomCursorHandle> HeadlessLoop::create_custom_cursor(const CursorPixels& pixels) {
  return std::make_shared<const HeadlessCustomCursor>(pixels);
}

std::optional<Monitor> HeadlessLoop::window_monitor(WindowId id) {
  const HeadlessWindow* window = live(id);
  if (window == nullptr) return std::nullopt;
  for (const Monitor& monitor : monitors_) {
    // The window's top left corner decides, and right and bottom edges are exclusive: with
    // monitors at x 0 and 1920, each 1920 wide, a window at x 1920 is on the second. The first
    // match wins; outside them all the primary monitor answers, if there is one.
    if (window->position.x >= monitor.x && window->position.x < monitor.x + monitor.width &&
        window->position.y >= monitor.y && window->position.y < monitor.y + monitor.height) {
      return monitor;
    }
  }
  return primary_monitor();
}

base::Result<std::unique_ptr<CpuBitmap>> HeadlessLoop::create_cpu_bitmap(WindowId id,
                                                                         PhysicalSize size) {
  if (live(id) == nullptr) return base::err("the window is gone");
  // Widened before multiplying, so large sides do not wrap at 32 bits. The limit is checked before
  // memory is taken, and a bitmap of exactly the limit is still made.
  const std::uint64_t bytes = std::uint64_t{size.width} * size.height * 4;
  if (bitmap_limit_ && bytes > *bitmap_limit_) return base::err("out of memory");
  return std::unique_ptr<CpuBitmap>(std::make_unique<HeadlessBitmap>(*this, id, size));
}

bool HeadlessLoop::copy_into(WindowId id, PixelBox box) {
  HeadlessWindow* window = live(id);
  // The window system drops drawing into a window that does not show.
  if (window == nullptr || !window->visible || fail_copies_) return false;
  window->copies.push_back(box);
  return true;
}

bool HeadlessLoop::wait_for_user_event(std::chrono::milliseconds limit) {
  std::unique_lock lock(wake_->mutex);
  // Testing the queue takes its lock while the wake's is held. That cannot deadlock, because
  // send() signals only after releasing the queue's lock.
  wake_->signal.wait_for(lock, limit, [&] { return wake_->woken || !queue_->empty(); });
  wake_->woken = false;
  // The queue decides, not the flag, since a wake may arrive after its events were taken.
  return !queue_->empty();
}

void HeadlessLoop::deliver_user_events(LoopHandler& handler) {
  // The queue is emptied before the first handler call, so an event sent by the handler waits for
  // a later delivery.
  for (auto& event : queue_->take_all())
    handler.on_event(*this, loop_event::User{std::move(event)});
}

void HeadlessLoop::deliver_redraws(LoopHandler& handler) {
  std::vector<WindowId> due;
  // Swapped out first: a handler that asks for another redraw while painting fills the fresh list,
  // which keeps this loop valid and finite.
  due.swap(redraws_);
  for (const WindowId id : due) {
    handler.on_event(*this, loop_event::Window{id, window_event::RedrawRequested{}});
  }
}

void HeadlessLoop::run_step(LoopHandler& handler, Step step) {
  std::visit(base::Overload{
                 [&](WindowStep& s) {
                   handler.on_event(*this, loop_event::Window{s.id, std::move(s.event)});
                 },
                 [&](AdvanceStep& s) { clock_ += s.by; },
                 [&](CallStep& s) { s.call(*this); },
                 [&](AwaitUserStep& s) {
                   // Events that arrive in time are delivered within this same turn.
                   if (wait_for_user_event(s.limit)) deliver_user_events(handler);
                 },
             },
             step);
}

std::optional<StartCause> HeadlessLoop::wait(Instant start) {
  // With work left, a wait ends at once and the clock stands still.
  const bool more = !script_.empty() || !queue_->empty();
  return std::visit(base::Overload{
                        [&](const ControlFlowPoll&) -> std::optional<StartCause> { return Poll{}; },
                        [&](const ControlFlowWaitUntil& until) -> std::optional<StartCause> {
                          if (more) return WaitCancelled{start, until.deadline};
                          // The deadline is reached without sleeping, and never backwards: a clock
                          // at 10 ms goes to 25 for a deadline of 25, but stays at 10 for one of
                          // 5.
                          clock_ = std::max(clock_, until.deadline);
                          return ResumeTimeReached{start, until.deadline};
                        },
                        [&](const ControlFlowWait&) -> std::optional<StartCause> {
                          // This sleeps in real time, up to the idle limit. If no user event
                          // comes, the empty answer makes run() end with an error.
                          if (more || wait_for_user_event(idle_limit_))
                            return WaitCancelled{start, std::nullopt};
                          return std::nullopt;
                        },
                    },
                    flow_);
}

base::Result<void> HeadlessLoop::run(LoopHandler& handler) {
  handler.on_event(*this, loop_event::NewEvents{Init{}});
  handler.on_event(*this, loop_event::Resumed{});
  while (true) {
    ++turns_;
    deliver_user_events(handler);
    if (!script_.empty()) {
      Step step = std::move(script_.front());
      // Removed before it runs, so steps pushed by a CallStep simply join the end for later turns.
      script_.pop_front();
      run_step(handler, std::move(step));
    }
    deliver_redraws(handler);
    handler.on_event(*this, loop_event::AboutToWait{});
    // Recorded after AboutToWait, because the handler may still change the control flow there.
    waits_.push_back(flow_);
    // An exit asked for mid-turn takes effect only here, after that turn's redraws. It is tested
    // before the turn limit, so exiting on the last allowed turn succeeds.
    if (exit_requested_) {
      handler.on_event(*this, loop_event::Exiting{});
      queue_->close();
      return {};
    }
    // With a limit of 3 the third turn still runs in full. This error and the one below send no
    // Exiting event.
    if (turns_ >= turn_limit_) {
      queue_->close();
      return base::err("headless loop: the turn limit was reached");
    }
    const std::optional<StartCause> cause = wait(clock_);
    if (!cause) {
      queue_->close();
      return base::err("headless loop: the script ended while the loop waited");
    }
    handler.on_event(*this, loop_event::NewEvents{*cause});
  }
}

}  // namespace wsys
