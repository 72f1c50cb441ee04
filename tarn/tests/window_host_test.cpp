/*
 * Runs the event loop with one window from opening to close, first on the headless loop and then
 * on a real X server. A worker thread wakes the window's runtime, the wake comes back to the
 * watched host as a user event, and a close request then ends the window and the run. The X server
 * run takes place in a forked child, which reports its stages to the test over a pipe because the
 * run is expected to end its process. A further test covers the error returned when there is no
 * display.
 */
#include "tarn/window/host/app_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/wsys/headless.h"
#include "tarn-core/trace.h"
#include "tarn/app/quit_last_steps.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/child_window.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/testing/watched_host.h"
#include "tarn/window/event_loop.h"
#include "testing/scoped_env.h"
#include "testing/xvfb.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using testing::WatchedHost;

// The hooks own the runtime, which lets build_host reach its wake target through the host right
// after the window is opened.
std::unique_ptr<AppHooks> hooks_with_runtime(int& state) {
  auto hooks = std::make_unique<testing::ScriptedHooks>(testing::ScriptedHooks::of(state));
  hooks->held_runtime = std::make_unique<Runtime>(800.0f, 600.0f, 1.0f, 0, TextContext::empty());
  return hooks;
}

// The minimum of 200 by 100 lies below the opening size of 320 by 200, so it does not affect that
// size and can be read back on its own from the window's attributes.
WindowSpec main_spec(std::string title) {
  WindowSpec spec;
  spec.title = std::move(title);
  spec.size = {320.0f, 200.0f};
  spec.min_size = LogicalPair{200.0f, 100.0f};
  spec.keep_alive_when_closed = true;
  return spec;
}

// One window; its runtime is woken from a worker thread as soon as the
// host exists.
struct WokenDecl final : WindowDecl {
  WokenDecl(std::string title, std::function<void(WatchedHost&)> watch)
      : title(std::move(title)), watch(std::move(watch)) {}
  std::string key() const override { return "main"; }
  std::unique_ptr<WindowHost> build_host(DevOptions, WindowBuildContext& context) override {
    auto host = std::make_unique<WatchedHost>(
        open_window(main_spec(title), hooks_with_runtime(state), context.sender, context.slot));
    // The worker gets its own shared reference to the target and touches neither the host nor this
    // object, since either may be gone by the time the thread runs.
    const std::shared_ptr<WakeTarget> target = host->host->hooks().runtime()->wake.slot.target;
    worker = std::thread([target] { target->wake(); });
    // A std::thread still joinable when destroyed calls std::terminate, and nothing here joins
    // this one.
    worker.detach();
    // Called before the host is handed over, so callbacks set in it are in place by the time the
    // loop has the host.
    if (watch) watch(*host);
    return host;
  }
  std::string title;
  std::function<void(WatchedHost&)> watch;
  int state = 0;
  std::thread worker;
};

// The user's close of the one window that keeps the program running
// ends the window: it is destroyed, and the host closed.
TEST(AppHost, OpensAPlainWindowAtResumeAndDestroysItOnClose) {
  wsys::HeadlessLoop loop;
  loop.set_idle_limit(5s);
  AppHost* host = nullptr;
  std::optional<wsys::WindowId> window_id;
  int user_events = 0;
  const auto builder = [&](const MonitorList&) {
    std::vector<std::unique_ptr<WindowDecl>> decls;
    decls.push_back(std::make_unique<WokenDecl>("Morvex", [&](WatchedHost& watched) {
      host = watched.host.get();
      watched.on_user_event = [&](HostEventKind kind) {
        if (kind == HostEventKind::RuntimeWake) ++user_events;
      };
    }));
    return decls;
  };
  // The close is scripted behind a wait for a user event, so the worker's wake is counted before
  // the window goes.
  loop.push(wsys::HeadlessLoop::AwaitUserStep{5s});
  loop.push(wsys::HeadlessLoop::CallStep{[&](wsys::HeadlessLoop& l) {
    // Kept while the window exists: after the close the host's window_id() is empty, and the id is
    // still needed to look up the destroyed window in the loop.
    window_id = host->window_id();
    l.push_window_event(*window_id, wsys::window_event::CloseRequested{});
  }});
  // The hosts go with the loop: what they ended with is read in the last
  // step.
  struct Seen {
    host::WindowState state = host::WindowState::Unshown;
    bool close_requested = false;
    std::optional<wsys::WindowId> window;
    std::uint64_t frames = 0;
  };
  // Stays empty if the last step is not reached, so the test then fails on the check below rather
  // than comparing default values.
  std::optional<Seen> seen;
  ASSERT_TRUE(run_event_loop_on(loop, builder, {}, [&] {
    seen = Seen{host->state(), host->close_requested(), host->window_id(), host->counters().frames};
  }));
  ASSERT_TRUE(seen);
  EXPECT_EQ(user_events, 1);
  EXPECT_EQ(seen->state, host::WindowState::Closed);
  EXPECT_FALSE(seen->close_requested) << "the close took it";
  EXPECT_FALSE(seen->window) << "no native window once destroyed";
  ASSERT_TRUE(window_id);
  const wsys::HeadlessWindow* window = loop.window(*window_id);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->destroyed);
  EXPECT_EQ(window->title, "Morvex");
  EXPECT_EQ(window->attributes.min_inner_size, (wsys::LogicalSize{200.0, 100.0}));
  EXPECT_FALSE(window->visible);
  EXPECT_GE(seen->frames, 1u) << "the window's first redraw ran a host frame";
}

TEST(RunEventLoop, WithoutADisplayTheLoopAnswersWhy) {
  const ::testing::ScopedEnv display("DISPLAY", std::nullopt);
  const auto result = run_event_loop(
      [](const MonitorList&) { return std::vector<std::unique_ptr<WindowDecl>>{}; }, {},
      [] {});
  ASSERT_FALSE(result);
  // With a start position of 0, rfind can match at the very beginning alone, which makes this a
  // prefix test. The size check after it asks for an actual reason behind the prefix.
  EXPECT_EQ(result.error().rfind("event loop: ", 0), 0u) << result.error();
  EXPECT_GT(result.error().size(), std::string("event loop: ").size());
}

// The whole real run: a window opens on an X server, a worker's wake
// reaches its host, and the close a window manager sends ends the program
// through the quit's marks with exit code 0.
TEST(RunEventLoop, AWindowOpensTakesAWakeAndItsCloseEndsTheRun) {
  auto server = ::testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  // Output still buffered at the fork would be copied into the child and could be printed twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    // Set after the fork, so the test process keeps its own DISPLAY.
    setenv("DISPLAY", (*server)->display().c_str(), 1);
    const int out = report[1];
    // Goes straight to the pipe with write: no stdio buffer can hold a line back when the process
    // ends abruptly.
    const auto say = [out](const std::string& text) {
      const std::string line = text + "\n";
      (void)!write(out, line.data(), line.size());
    };
    const auto builder = [&](const MonitorList&) {
      std::vector<std::unique_ptr<WindowDecl>> decls;
      decls.push_back(std::make_unique<WokenDecl>("tarn session", [&](WatchedHost& watched) {
        watched.on_user_event = [&](HostEventKind kind) {
          if (kind == HostEventKind::RuntimeWake) say("woke");
        };
      }));
      return decls;
    };
    const auto result = run_event_loop(builder, {}, [&] {
      quit_last_steps([&] {
        std::string marks;
        for (const TraceMark& mark : trace_marks_snapshot()) {
          // Other trace marks may be recorded too; keeping just these makes the line predictable.
          // Each name is followed by a space, which is why the expected string ends in one.
          if (mark.name.starts_with("quit.") || mark.name == "loop.exiting") {
            marks += std::string(mark.name) + " ";
          }
        }
        say(marks);
      });
    });
    say(result ? "returned" : result.error());
    // Reached when the run returns instead of ending the process. Code 3 sets that apart from the
    // expected 0, and _exit skips the exit handlers inherited from the test process.
    _exit(3);
  }
  // While the parent holds a write end, the pipe gives no end of file, and a child that died early
  // would go unnoticed until the read timed out.
  close(report[1]);
  // Waiting for this line first keeps the close from overtaking the wake.
  EXPECT_EQ(testing::read_child_line(report[0], 20s), "woke");
  auto window = (*server)->find_window("tarn session");
  ASSERT_TRUE(window) << window.error();
  EXPECT_TRUE((*server)->wait_mapped(*window));
  (*server)->send_close(*window);
  EXPECT_EQ(testing::read_child_line(report[0], 20s),
            "quit.hidden quit.start quit.hooks loop.exiting quit.last ");
  EXPECT_EQ(testing::wait_child_exit(child), 0);
  close(report[0]);
}

}  // namespace
}  // namespace tarn
