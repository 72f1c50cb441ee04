/*
 * Drives a real window host over a simulated loop whose clock, size and input the test controls.
 * Calls become window or user events handed straight to the host, except for deliver, which puts
 * input directly in the runtime's queue, and posted events, which wait until the test drains them.
 * The runtime and application are borrowed and must outlive the host. Redraws and presents are
 * recorded for the test to compare.
 */
#include "tarn/window/host/headless_host.h"

#include <cmath>

#include "base/fatal.h"
#include "tarn/runtime/frame/host_step_plan.h"
#include "tarn/runtime/interaction/arrival.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {

namespace {

using namespace std::chrono_literals;

// The test's application seen through hooks that hold its runtime, as the
// app runner's hooks hold theirs.
class BorrowedHooks final : public AppHooks {
 public:
  // Holds references, not copies: calls go on to the test's application, while the runtime
  // accessors answer with the borrowed runtime instead of asking the application.
  BorrowedHooks(Runtime& runtime, AppHooks& app) : runtime_(runtime), app_(app) {}

  El view() override { return app_.view(); }
  StatesView state_handle() override { return app_.state_handle(); }
  [[nodiscard]] bool has_window_focus() const override { return app_.has_window_focus(); }
  void window_focus(bool active, HandlerCx& cx) override { app_.window_focus(active, cx); }
  [[nodiscard]] bool wants_tick() const override { return app_.wants_tick(); }
  bool tick(double clock, HandlerCx& cx) override { return app_.tick(clock, cx); }
  bool enter() override { return app_.enter(); }
  void leave() override { app_.leave(); }
  KeyFeedGate* key_feed_gate() override { return app_.key_feed_gate(); }
  KeyFeed* key_feed() override { return app_.key_feed(); }
  void close() override { app_.close(); }
  bool on_quit() override { return app_.on_quit(); }
  [[nodiscard]] const Runtime* runtime() const override { return &runtime_; }
  [[nodiscard]] Runtime* runtime_mut() override { return &runtime_; }

 private:
  Runtime& runtime_;
  AppHooks& app_;
};

}  // namespace

WindowSpec HeadlessHost::default_spec(const Runtime& runtime) {
  WindowSpec spec;
  spec.title = "headless";
  spec.size = {runtime.metrics.logical_width, runtime.metrics.logical_height};
  return spec;
}

HeadlessHost::HeadlessHost(Runtime& runtime, AppHooks& app)
    : HeadlessHost(runtime, app, default_spec(runtime)) {}

// The queue's wake callback does nothing, as no thread sleeps on this loop; posted events stay
// queued until wakes() takes them. The creation instant is the zero of now().
HeadlessHost::HeadlessHost(Runtime& runtime, AppHooks& app, WindowSpec spec)
    : runtime_(runtime), posted_(std::make_shared<wsys::UserQueue>([] {})), created_(loop_.now()) {
  const float scale = runtime.metrics.scale_factor;
  // Scale and monitor are set before the window is opened and resumed, so the host finds them in
  // place when it creates the window.
  loop_.set_scale(scale);
  loop_.set_monitors({wsys::Monitor{"headless", 0, 0, 0, 1920, 1080, scale, true, 0}});
  host_ = open_window(std::move(spec), std::make_unique<BorrowedHooks>(runtime, app),
                      wsys::Proxy(posted_), 0);
  host_->resume(loop_);
  // Later methods dereference the window id without a check, so construction must not end without
  // one.
  if (!host_->window_id()) base::fatal("the headless host could not open its window");
}

HeadlessHost::~HeadlessHost() {
  // Closed first, while the host and its handles still exist.
  posted_->close();
  // The window's pictures go with the host; the test's runtime stays.
  runtime_.paint.images = nullptr;
}

wsys::WindowId HeadlessHost::window() const {
  return *host_->window_id();
}

// The clock moves just by such calls. Advancing by 0.25 s adds 250,000,000 ns; fractions of a
// nanosecond are cut off.
void HeadlessHost::advance(double seconds) {
  loop_.advance(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
}

double HeadlessHost::now() const {
  return std::chrono::duration<double>(loop_.now() - created_).count();
}

void HeadlessHost::set_metrics(float width, float height, float scale) {
  loop_.set_scale(scale);
  // Logical size times scale, rounded to whole pixels: 400 by 300 at 1.5 becomes 600 by 450. The
  // loop is updated before the event is sent, so a host that asks the loop for its size sees the
  // new one.
  const wsys::PhysicalSize size{static_cast<std::uint32_t>(std::lround(width * scale)),
                                static_cast<std::uint32_t>(std::lround(height * scale))};
  loop_.set_inner_size(window(), size);
  host_->window_event(loop_, window(), wsys::window_event::Resized{size});
}

bool HeadlessHost::deliver(InputEvent event) {
  // False means the event was dropped, not kept for later: unless the window is shown, just the
  // kinds that can run without one are queued.
  if (host_->state() != host::WindowState::Shown && !runs_without_window(event)) {
    return false;
  }
  // The arrival is stamped with the real steady clock, not the simulated one.
  const ArrivalScope arrival(std::chrono::steady_clock::now());
  run_on_runtime(host_->hooks(), [&](Runtime& runtime, AppHooks&) {
    queue_input_event(runtime.input.input_queue, std::move(event));
  });
  return true;
}

void HeadlessHost::pointer_move(float x, float y) {
  // Callers give logical points and the event carries physical ones: at scale 2, (10, 20) is sent
  // as (20, 40).
  const double s = loop_.scale_factor(window());
  host_->window_event(loop_, window(), wsys::window_event::CursorMoved{x * s, y * s});
}

void HeadlessHost::pointer_press(float x, float y) {
  // The button event carries no position, so the pointer is moved first and the press lands where
  // that left it.
  pointer_move(x, y);
  host_->window_event(loop_, window(), wsys::window_event::MouseInput{});
}

void HeadlessHost::pointer_release(float x, float y) {
  pointer_move(x, y);
  wsys::window_event::MouseInput up;
  up.pressed = false;
  host_->window_event(loop_, window(), up);
}

void HeadlessHost::hide() {
  // Given to the host directly rather than posted, so it has been handled when this returns.
  host_->user_event(loop_, HostEvent{HostEventKind::Visibility, 0,
                                     VisibilityPayload{WindowRequest::Hide, std::nullopt}});
}

void HeadlessHost::show() {
  host_->user_event(loop_, HostEvent{HostEventKind::Visibility, 0,
                                     VisibilityPayload{WindowRequest::Show, std::nullopt}});
}

std::uint32_t HeadlessHost::redraws() const {
  return loop_.window(window())->redraw_requests;
}

void HeadlessHost::sync_window_state() {
  loop_.expose(window());
  host_->window_event(loop_, window(), wsys::window_event::RedrawRequested{});
  // Read after the redraw, so title and size include whatever the host changed while handling it.
  const wsys::HeadlessWindow& shown = *loop_.window(window());
  const auto scale = static_cast<float>(loop_.scale_factor(window()));
  syncs.push_back(WindowSync{shown.title, static_cast<float>(shown.size.width),
                             static_cast<float>(shown.size.height), scale});
}

void HeadlessHost::present() {
  const std::size_t before = loop_.window(window())->copies.size();
  loop_.expose(window());
  host_->window_event(loop_, window(), wsys::window_event::RedrawRequested{});
  // A redraw that copied nothing to the window isn't a present and leaves no report.
  if (loop_.window(window())->copies.size() == before) return;
  // Frames are numbered from 1: the first present finds an empty list and gets 0 + 1.
  presents.push_back(PresentReport{now(), presents.size() + 1});
  present_source->push(tarn::PresentReport{presents.back().frame, instant()});
}

void HeadlessHost::run_turn(std::uint8_t turn, std::uint16_t flags) {
  for (const HostStep& step : host_step_plan(turn, flags)) {
    // Recorded before the switch, so steps that have no action here still appear in the order
    // planned.
    steps_run.push_back(static_cast<std::uint8_t>(step.code));
    switch (step.code) {
      case HostStepCode::CreateWindow:
        show();
        break;
      case HostStepCode::Uncloak:
        host_->new_events(loop_, wsys::Init{});
        break;
      case HostStepCode::NotifyApp:
        host_->user_event(loop_, HostEvent{HostEventKind::Wake, 0, {}});
        ++app_notifications_;
        break;
      case HostStepCode::ScheduleTimers:
        run_on_runtime(host_->hooks(),
                       [](Runtime& runtime, AppHooks&) { runtime.hold_or_schedule_timers(false); });
        break;
      default:
        break;
    }
  }
}

std::uint64_t HeadlessHost::wakes() {
  for (auto& posted : posted_->take_all()) {
    auto* event = dynamic_cast<PostedHostEvent*>(posted.get());
    if (event == nullptr) continue;
    // Counted before the event is moved into the host on the next line. The total runs over the
    // host's life, so a call that finds the queue empty returns the earlier count.
    if (event->event.kind == HostEventKind::RuntimeWake) ++wakes_;
    host_->user_event(loop_, std::move(event->event));
  }
  return wakes_;
}

}  // namespace tarn
