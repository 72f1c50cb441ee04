// A tarn application on the SDL back end under its own X server, with a
// global shortcut declared; the test's own X connection is the other
// program, which holds the focus and types through XTest.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/wsys/sdl.h"
#include "tarn/app/app_window.h"
#include "tarn/window/event_loop.h"
#include "testing/desktop_session.h"
#include "testing/scoped_env.h"
#include "testing/wait_until.h"
#include "testing/xvfb.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

struct Pressed {};

// Counts handler runs. It is kept outside the application's state, and atomic, because the driver
// thread reads it while the application is running.
std::atomic<int> presses{0};

// Whether a thread of this process carries the name.
bool thread_named(const std::string& name) {
  // Linux lists each thread of a process here, with its name in `comm`. A thread that ends during
  // the walk only makes its read fail and is passed over.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) return true;
  }
  return false;
}

AppBuilder<Pressed> app_declaring(std::string_view title, std::string_view chord) {
  AppSpec<Pressed> spec;
  spec.title = std::string(title);
  spec.init = [] { return Pressed{}; };
  spec.view = [](Pressed&, ViewCx&) { return El{}; };
  spec.size = {200.0f, 100.0f};
  AppBuilder<Pressed> builder(std::move(spec));
  // An empty chord declares no shortcut at all, which the last test uses.
  if (!chord.empty()) builder.global_shortcut(chord, [](Pressed&, HandlerCx&) { ++presses; });
  return builder;
}

// Runs the application on this thread while `drive` works the server from
// another, then closes the application's window.
void run_app(testing::Xvfb& x, AppBuilder<Pressed> builder, std::string_view title,
             const std::function<void()>& drive) {
  auto loop = wsys::make_sdl_loop();
  // Must stay ahead of the thread's creation: the assertion returns from the function, and
  // destroying a thread that was not joined ends the program.
  ASSERT_TRUE(loop) << loop.error();
  std::thread driver([&] {
    const auto window = x.find_window(title);
    if (window) {
      drive();
      x.send_close(*window);
    }
  });
  // The shared pointer keeps the callback copyable and lets its const call operator move the
  // builder out. After that the builder is spent, so the callback can serve only one call.
  auto owned = std::make_shared<AppBuilder<Pressed>>(std::move(builder));
  const auto ran = run_event_loop_on(
      **loop,
      [owned](const MonitorList&) {
        std::vector<std::unique_ptr<WindowDecl>> windows;
        windows.push_back(std::make_unique<AppWindow<Pressed>>(std::move(*owned)));
        return windows;
      },
      {}, [] {});
  // The driver uses this function's parameters by reference, so it has to finish before they go
  // away.
  driver.join();
  EXPECT_TRUE(ran) << ran.error();
}

// Modifiers go down before the key and come up after it, so none is still held when the next chord
// begins.
void chord(testing::Xvfb& x, bool alt) {
  x.key("Control_L", true);
  if (alt) x.key("Alt_L", true);
  x.tap_key("r");
  if (alt) x.key("Alt_L", false);
  x.key("Control_L", false);
}

// The chord with and without CapsLock and NumLock, and Ctrl+R alone,
// while a window of the test's own connection has the focus.
void presses_reach_the_handler(testing::Xvfb& x) {
  // The counter is global and keeps the presses of an earlier test in the same process.
  presses = 0;
  std::vector<int> seen;
  bool engine_thread = false;
  run_app(x, app_declaring("Shortcut app", "ctrl+alt+r"), "Shortcut app", [&] {
    // Focus moves to a window of the test's own, so the application cannot get the keys as
    // ordinary input.
    const std::uint64_t other = x.map_cover(400, 300, 200, 100);
    x.focus(other);
    engine_thread = thread_named("tarn-hot-keys");
    // Waits for at least n presses but records the true count, so a chord that ran the handler
    // twice can show up as a number too high.
    const auto after = [&](int n) {
      (void)testing::wait_until([&] { return presses.load() >= n; }, 10s);
      seen.push_back(presses.load());
    };
    chord(x, true);
    after(1);
    // X reports the locks as modifier bits, and a key grab matches only the exact modifier state.
    // Each lock is tapped again after its round, so the two are tried separately.
    x.tap_key("Caps_Lock");
    chord(x, true);
    after(2);
    x.tap_key("Caps_Lock");
    x.tap_key("Num_Lock");
    chord(x, true);
    after(3);
    x.tap_key("Num_Lock");
    // No wait follows, as nothing should happen. The full chord after it brings the count to 4;
    // had Ctrl+R counted as well, the total would be 5.
    chord(x, false);
    chord(x, true);
    after(4);
  });
  EXPECT_TRUE(engine_thread);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4})) << "ctrl+r alone ran nothing";
  EXPECT_EQ(presses.load(), 4);
  EXPECT_FALSE(thread_named("tarn-hot-keys")) << "the engine ended with the window";
  // X refuses a grab that another client holds, so success here means the application has given
  // its own up.
  EXPECT_TRUE(x.grab_key("r", true, true)) << "nothing stays grabbed";
}

TEST(GlobalShortcutOnX, TheChordRunsTheHandlerWhileAnotherWindowHasTheFocus) {
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  // Set before run_app creates the SDL loop, so that the application opens its window on this
  // server.
  const testing::ScopedEnv display("DISPLAY", (*server)->display());
  presses_reach_the_handler(**server);
}

TEST(GlobalShortcutOnX, UnderAWindowManagerTheChordStillReachesTheHandler) {
  auto session = testing::DesktopSession::start({});
  ASSERT_TRUE(session) << session.error();
  presses_reach_the_handler((*session)->x());
}

TEST(GlobalShortcutOnX, AChordAnotherProgramHoldsIsReportedOnceAndReleasesTheEngine) {
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  testing::Xvfb& x = **server;
  const testing::ScopedEnv display("DISPLAY", x.display());
  // Taken before the application starts, so that its own attempt at the same chord is the one
  // refused.
  ASSERT_TRUE(x.grab_key("k", true, true));
  // Starts as true, so the final check also fails if the driver never got to look.
  bool engine_thread = true;
  ::testing::internal::CaptureStderr();
  run_app(x, app_declaring("Held app", "ctrl+alt+k"), "Held app",
          [&] { engine_thread = thread_named("tarn-hot-keys"); });
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("tarn: shortcut is already registered\n"), std::string::npos) << errors;
  // The first and last match being at the same position means the message was printed exactly
  // once; the check above has ruled out no match.
  EXPECT_EQ(errors.find("already registered"), errors.rfind("already registered")) << "once";
  EXPECT_FALSE(engine_thread) << "the engine holding nothing was released";
}

TEST(GlobalShortcutOnX, AnApplicationDeclaringNoneMakesNoEngine) {
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  testing::Xvfb& x = **server;
  const testing::ScopedEnv display("DISPLAY", x.display());
  bool engine_thread = true;
  run_app(x, app_declaring("Plain app", ""), "Plain app",
          [&] { engine_thread = thread_named("tarn-hot-keys"); });
  EXPECT_FALSE(engine_thread);
}

}  // namespace
}  // namespace tarn
