#include "tarn/app/app_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/wsys/headless.h"
#include "tarn/window/event_loop.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

struct Typed {
  std::vector<KeyEvent> keys;
};

// What the application's key callback saw, kept past the state's end.
std::vector<KeyEvent>& seen_keys() {
  static std::vector<KeyEvent> keys;
  return keys;
}

AppBuilder<Typed> typed_builder() {
  AppSpec<Typed> spec;
  spec.title = "Typed";
  spec.init = [] { return Typed{}; };
  spec.view = [](Typed&, ViewCx&) { return El{}; };
  spec.size = {320.0f, 200.0f};
  spec.key = [](Typed& state, const KeyEvent& key) {
    state.keys.push_back(key);
    seen_keys() = state.keys;
    return key.key.kind == Key::Kind::Escape;
  };
  return AppBuilder<Typed>(std::move(spec));
}

wsys::window_event::KeyboardInput key(wsys::LogicalKey::Kind kind, std::string value,
                                      bool pressed = true) {
  wsys::KeyEvent event;
  event.logical = {kind, std::move(value)};
  event.pressed = pressed;
  return {event, false};
}

// Presses in the real window reach the application with the modifiers
// held at the time; releases do not.
TEST(AppWindow, KeyPressesInTheWindowReachTheApplicationsKeyCallback) {
  seen_keys().clear();
  wsys::HeadlessLoop loop;
  loop.set_idle_limit(5s);
  loop.push(wsys::HeadlessLoop::CallStep{[](wsys::HeadlessLoop& l) {
    ASSERT_FALSE(l.windows().empty());
    const wsys::WindowId id{l.windows().begin()->first};
    using Kind = wsys::LogicalKey::Kind;
    l.push_window_event(id, wsys::window_event::ModifiersChanged{wsys::kControl});
    l.push_window_event(id, key(Kind::Character, "k"));
    l.push_window_event(id, key(Kind::Character, "k", false));
    l.push_window_event(id, wsys::window_event::ModifiersChanged{0});
    l.push_window_event(id, key(Kind::Named, "Escape"));
    l.push(wsys::HeadlessLoop::CallStep{[id](wsys::HeadlessLoop& again) {
      again.push_window_event(id, wsys::window_event::CloseRequested{});
    }});
  }});
  auto owned = std::make_shared<AppBuilder<Typed>>(typed_builder());
  ASSERT_TRUE(run_event_loop_on(
      loop,
      [owned](const MonitorList&) {
        std::vector<std::unique_ptr<WindowDecl>> windows;
        windows.push_back(std::make_unique<AppWindow<Typed>>(std::move(*owned)));
        return windows;
      },
      {}, [] {}));
  ASSERT_EQ(seen_keys().size(), 2u);
  EXPECT_EQ(seen_keys()[0].key, Key::text_key("k"));
  EXPECT_TRUE(seen_keys()[0].control);
  EXPECT_EQ(seen_keys()[1].key, Key::named(Key::Kind::Escape));
  EXPECT_FALSE(seen_keys()[1].control);
}

// What one run of the requesting application asks and counts.
struct Asking {
  int updates = 0;
};

struct RequestCase {
  const char* name;
  // What the application's update asks in its first call.
  void (*ask)(HandlerCx& cx);
  // The close hook asks to quit.
  bool close_hook_quits = false;
  // The script closes the window once the update ran.
  bool user_closes = false;
  // The window as the run leaves it, and the hooks that ran.
  const char* outcome;
};

const RequestCase* running_case = nullptr;
int close_hooks = 0;
int quit_hooks = 0;

AppBuilder<Asking> asking_builder() {
  AppSpec<Asking> spec;
  spec.title = "Asking";
  spec.init = [] { return Asking{}; };
  spec.view = [](Asking&, ViewCx&) { return El{}; };
  spec.size = {320.0f, 200.0f};
  spec.update = [](Asking& state, double, HandlerCx& cx) {
    if (state.updates++ == 0) running_case->ask(cx);
    return false;
  };
  AppBuilder<Asking> builder(std::move(spec));
  builder.on_close = [](Asking&, HandlerCx& cx) {
    ++close_hooks;
    if (running_case->close_hook_quits) cx.request_exit(ExitRequest::Quit);
  };
  builder.on_quit = [](Asking&, HandlerCx&) { ++quit_hooks; };
  return builder;
}

// Runs the case on a headless loop and prints what the window and the
// hooks ended with; the quit is the process's, so each case runs alone.
[[noreturn]] void run_asking(const RequestCase& c) {
  running_case = &c;
  wsys::HeadlessLoop loop;
  loop.set_idle_limit(5s);
  if (c.user_closes) {
    // A turn for the update's frame, then the close button.
    loop.push(wsys::HeadlessLoop::CallStep{[](wsys::HeadlessLoop&) {}});
    loop.push(wsys::HeadlessLoop::CallStep{[](wsys::HeadlessLoop& l) {
      l.push_window_event(wsys::WindowId{l.windows().begin()->first},
                          wsys::window_event::CloseRequested{});
    }});
  }
  auto owned = std::make_shared<AppBuilder<Asking>>(asking_builder());
  const auto ran = run_event_loop_on(
      loop,
      [owned](const MonitorList&) {
        std::vector<std::unique_ptr<WindowDecl>> windows;
        windows.push_back(std::make_unique<AppWindow<Asking>>(std::move(*owned)));
        return windows;
      },
      {}, [] {});
  if (!ran) {
    std::fprintf(stderr, "%s\n", ran.error().c_str());
    _exit(1);
  }
  const wsys::HeadlessWindow& window = loop.windows().begin()->second;
  std::fprintf(stderr,
               "maximized %d, full screen %d, destroyed %d, visible %d; closes %d, quits %d\n",
               window.maximized, window.fullscreen, window.destroyed, window.visible, close_hooks,
               quit_hooks);
  _exit(0);
}

// The window takes what the application's handlers ask of it: the
// maximise and full-screen toggles, a close that hides it and ends the
// run, a quit that runs the quit hooks; a close hook that asks to quit
// ends the loop instead of closing the window, which the user's close
// destroyed.
TEST(AppWindowDeathTest, TheApplicationsRequestsReachItsWindow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const RequestCase cases[] = {
      {"maximise", [](HandlerCx& cx) { cx.toggle_maximize = true; }, false, true,
       "maximized 1, full screen 0, destroyed 1, visible 0; closes 1, quits 0"},
      {"full screen", [](HandlerCx& cx) { cx.window_command = true; }, false, true,
       "maximized 0, full screen 1, destroyed 1, visible 0; closes 1, quits 0"},
      {"close", [](HandlerCx& cx) { cx.request_exit(ExitRequest::CloseWindow); }, false, false,
       "maximized 0, full screen 0, destroyed 0, visible 0; closes 1, quits 0"},
      {"quit", [](HandlerCx& cx) { cx.request_exit(ExitRequest::Quit); }, false, false,
       "maximized 0, full screen 0, destroyed 0, visible 0; closes 0, quits 1"},
      {"close hook quits", [](HandlerCx&) {}, true, true,
       "maximized 0, full screen 0, destroyed 1, visible 0; closes 1, quits 1"},
  };
  for (const RequestCase& c : cases) {
    EXPECT_EXIT(run_asking(c), ::testing::ExitedWithCode(0), std::string(c.outcome) + "\n")
        << c.name;
  }
}

// The caption's double click and the application's toggle: a maximised
// window is restored; another is maximised only when it offers the button.
TEST(AppWindow, ToggleMaximizeRestoresOrMaximisesWhenTheButtonIsOffered) {
  struct Case {
    bool maximized;
    bool can_maximise;
    bool after;
  };
  for (const Case c : {Case{false, true, true}, Case{true, true, false}, Case{false, false, false},
                       Case{true, false, false}}) {
    wsys::HeadlessLoop loop;
    auto id = loop.create_window({});
    ASSERT_TRUE(id);
    loop.set_maximized(*id, c.maximized);
    toggle_maximize(loop, *id, c.can_maximise);
    EXPECT_EQ(loop.is_maximized(*id), c.after) << c.maximized << c.can_maximise;
  }
}

// Where one run of the placing application's window went.
struct Placed {
  wsys::PhysicalPosition position;
  wsys::PhysicalSize size;
  bool seen = false;
};

void (*placing_ask)(HandlerCx&) = nullptr;

AppBuilder<Asking> placing_builder() {
  AppSpec<Asking> spec;
  spec.title = "Placing";
  spec.init = [] { return Asking{}; };
  spec.view = [](Asking&, ViewCx&) { return El{}; };
  spec.size = {320.0f, 200.0f};
  spec.update = [](Asking& state, double, HandlerCx& cx) {
    if (state.updates++ == 0) placing_ask(cx);
    return false;
  };
  return AppBuilder<Asking>(std::move(spec));
}

// A handler asks its window onto a monitor or to a screen position: the
// window goes there; the second monitor has scale 2.
TEST(AppWindow, AHandlersPlacementAndMoveReachTheWindow) {
  struct Case {
    const char* name;
    void (*ask)(HandlerCx&);
    wsys::PhysicalPosition position;
    wsys::PhysicalSize size;
  };
  const Case cases[] = {
      {"an explicit size on the second monitor",
       [](HandlerCx& cx) {
         cx.window_placement = WindowPlacement{.display = {0, 2},
                                               .point = {},
                                               .anchor = PlacementAnchor::SizedAt,
                                               .a = 100,
                                               .b = 50,
                                               .width = 640,
                                               .height = 360};
       },
       {2120, 100},
       {1280, 720}},
      {"centred at the top of the primary monitor",
       [](HandlerCx& cx) {
         cx.window_placement =
             WindowPlacement{.display = {}, .point = {}, .anchor = PlacementAnchor::TopCentre};
       },
       {800, 0},
       {320, 200}},
      {"a move",
       [](HandlerCx& cx) {
         cx.window_move = ScreenPoint{30, 40};
       },
       {30, 40},
       {320, 200}},
      {"a move, then a placement that replaces it",
       [](HandlerCx& cx) {
         cx.window_move = ScreenPoint{30, 40};
         cx.window_placement =
             WindowPlacement{.display = {0, 2}, .point = {}, .anchor = PlacementAnchor::Fill};
       },
       {1920, 0},
       {2560, 1440}},
  };
  for (const Case& c : cases) {
    placing_ask = c.ask;
    Placed placed;
    wsys::HeadlessLoop loop;
    loop.set_idle_limit(5s);
    loop.set_monitors({{"one", 1, 0, 0, 1920, 1080, 1.0, true, 0},
                       {"two", 2, 1920, 0, 2560, 1440, 2.0, false, 0}});
    // A turn for the update's frame, then a look and the close button.
    loop.push(wsys::HeadlessLoop::CallStep{[](wsys::HeadlessLoop&) {}});
    loop.push(wsys::HeadlessLoop::CallStep{[&placed](wsys::HeadlessLoop& l) {
      const auto& [id, window] = *l.windows().begin();
      placed = {window.position, window.size, true};
      l.push_window_event(wsys::WindowId{id}, wsys::window_event::CloseRequested{});
    }});
    auto owned = std::make_shared<AppBuilder<Asking>>(placing_builder());
    ASSERT_TRUE(run_event_loop_on(
        loop,
        [owned](const MonitorList&) {
          std::vector<std::unique_ptr<WindowDecl>> windows;
          windows.push_back(std::make_unique<AppWindow<Asking>>(std::move(*owned)));
          return windows;
        },
        {}, [] {}))
        << c.name;
    ASSERT_TRUE(placed.seen) << c.name;
    EXPECT_EQ(placed.position, c.position) << c.name;
    EXPECT_EQ(placed.size, c.size) << c.name;
  }
}

}  // namespace
}  // namespace tarn
